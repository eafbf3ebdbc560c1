# Sourced by the CPU benchmarks that run whole programs side by side.
#   cpu_to FILE CMD...   runs CMD (output to FILE.log) and writes its CPU seconds
#                        (user + system, reaped children included) to FILE
#   per_min FILE         those seconds per minute of $ON_AIR seconds
#   ratio FILE_A FILE_B  A / B ("-" when B is 0)
#   ... | median         the median of the numbers read, one a line ("-" for none)

cpu_to() {
  local out=$1
  shift
  TIMEFORMAT='%U %S'
  { time "$@" >"$out.log" 2>&1; } 2>"$out.time" || true
  awk '{printf "%.3f", $1 + $2}' "$out.time" >"$out"
}
per_min() { awk -v c="$(cat "$1")" -v s="$ON_AIR" 'BEGIN{printf "%.2f", c * 60 / s}'; }
ratio() { awk -v a="$(cat "$1")" -v b="$(cat "$2")" 'BEGIN{ if (b > 0) printf "%.2f", a / b; else printf "-" }'; }
median() { sort -g | awk '{v[NR] = $1} END {if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
