#!/usr/bin/python3
"""Capture-to-listener latency of live MP3 streams.

Feeds a FIFO (the recording source of a private PulseAudio) with silence at
real-time pace, listens to every named stream on the server, then writes a
series of sharp tone bursts into the silence. Each listener stores the bytes
it receives with their arrival times. Afterwards each stream is decoded; the
latency of a burst is the time from writing its first sample into the FIFO to
the arrival of the MP3 frame in which the decoded burst begins.

  latency_probe.py --fifo PATH --out DIR [--bursts N] [--spacing S] NAME=URL...
"""
import argparse
import math
import os
import random
import socket
import statistics
import struct
import subprocess
import sys
import threading
import time
import urllib.parse

RATE = 44100
CHUNK_FRAMES = 441  # 10 ms per write
SILENCE = bytes(CHUNK_FRAMES * 4)


def tone_chunks(seconds, freq=1000.0, amplitude=0.5):
    frames = int(seconds * RATE)
    out = bytearray()
    for i in range(frames):
        v = int(round(amplitude * 32767 * math.sin(2 * math.pi * freq * i / RATE)))
        out += struct.pack('<hh', v, v)
    step = CHUNK_FRAMES * 4
    return [bytes(out[i:i + step]) for i in range(0, len(out), step)]


class Feeder(threading.Thread):
    """Writes 10 ms chunks on a real-time schedule; bursts are queued by request."""

    def __init__(self, fifo):
        super().__init__(daemon=True)
        self.fd = os.open(fifo, os.O_WRONLY)
        # Without a recorder the FIFO fills and a blocking write would hang the probe.
        os.set_blocking(self.fd, False)
        self.lock = threading.Lock()
        self.pending = []       # chunks to write instead of silence
        self.burst_times = []   # monotonic time the first burst sample was written
        self.mark = False       # the next chunk written starts a burst
        self.stop = False

    def burst(self, chunks):
        with self.lock:
            self.pending = list(chunks)
            self.mark = True

    def run(self):
        next_at = time.monotonic()
        while not self.stop:
            with self.lock:
                chunk = self.pending.pop(0) if self.pending else SILENCE
                mark, self.mark = self.mark, False
            now = time.monotonic()
            if next_at > now:
                time.sleep(next_at - now)
            elif now - next_at > 0.5:
                next_at = now  # the FIFO was full while nobody recorded: start over
            if mark:
                self.burst_times.append(time.monotonic())
            try:
                os.write(self.fd, chunk)
            except BlockingIOError:
                pass  # nobody records any more (a recorder ended): the chunk is dropped, the probe ends
            next_at += CHUNK_FRAMES / RATE
        os.close(self.fd)


class Listener(threading.Thread):
    """Reads one stream from the server, keeping (arrival time, bytes so far)."""

    def __init__(self, name, url, out_dir):
        super().__init__(daemon=True)
        self.name, self.url = name, urllib.parse.urlsplit(url)
        self.path = os.path.join(out_dir, name + '.mp3')
        self.arrivals = []
        self.connected = threading.Event()
        self.stop = False
        self.error = None

    def open(self):
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and not self.stop:
            try:
                s = socket.create_connection((self.url.hostname, self.url.port), timeout=5)
                s.sendall(f'GET {self.url.path} HTTP/1.0\r\nHost: {self.url.hostname}\r\n\r\n'.encode())
                head = b''
                while b'\r\n\r\n' not in head:
                    more = s.recv(4096)
                    if not more:
                        break
                    head += more
                status = head.split(b'\r\n', 1)[0]
                if b' 200' in status:
                    return s, head.split(b'\r\n\r\n', 1)[1]
                s.close()
            except OSError:
                pass
            time.sleep(0.2)
        raise RuntimeError(f'{self.name}: no stream at {self.url.geturl()}')

    def run(self):
        try:
            s, body = self.open()
        except RuntimeError as e:
            self.error = str(e)
            self.connected.set()
            return
        total = 0
        with open(self.path, 'wb') as f:
            if body:
                f.write(body)
                total += len(body)
                self.arrivals.append((time.monotonic(), total))
            self.connected.set()
            s.settimeout(0.5)
            while not self.stop:
                try:
                    data = s.recv(65536)
                except socket.timeout:
                    continue
                if not data:
                    break
                t = time.monotonic()
                f.write(data)
                total += len(data)
                self.arrivals.append((t, total))
        s.close()


def packet_ends(path):
    """Byte offset just past each MP3 frame, in stream order."""
    out = subprocess.run(['ffprobe', '-v', 'error', '-f', 'mp3', '-show_entries', 'packet=pos,size',
                          '-of', 'csv=p=0', path], capture_output=True, text=True, check=True).stdout
    ends = []
    for line in out.split():
        pos, size = line.split(',')[:2]
        ends.append(int(pos) + int(size))
    return ends


def onsets(path, count, threshold=0.1 * 32768, gap=1.0):
    """Decoded sample indexes where tone bursts begin."""
    pcm = subprocess.run(['ffmpeg', '-v', 'error', '-f', 'mp3', '-i', path, '-ac', '1', '-f', 's16le', '-'],
                         capture_output=True, check=True).stdout
    samples = memoryview(pcm).cast('h')
    found, last = [], -10 * RATE
    for i, v in enumerate(samples):
        if (v > threshold or v < -threshold) and i - last > gap * RATE:
            found.append(i)
            last = i
        elif v > threshold or v < -threshold:
            last = i
    return found[-count:] if len(found) >= count else found


def latencies(listener, burst_times):
    if listener.error:
        return None, listener.error
    ends = packet_ends(listener.path)
    starts = onsets(listener.path, len(burst_times))
    if len(starts) != len(burst_times):
        return None, f'{listener.name}: {len(starts)} of {len(burst_times)} bursts found in the stream'
    result = []
    for written, sample in zip(burst_times, starts):
        frame = sample // 1152  # every MPEG-1 Layer III frame decodes to 1152 samples
        if frame >= len(ends):
            return None, f'{listener.name}: burst beyond the received frames'
        needed = ends[frame]
        arrived = next((t for t, total in listener.arrivals if total >= needed), None)
        if arrived is None:
            return None, f'{listener.name}: burst frame never arrived'
        result.append(arrived - written)
    return result, None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--fifo', required=True)
    ap.add_argument('--out', required=True)
    ap.add_argument('--bursts', type=int, default=10)
    ap.add_argument('--spacing', type=float, default=3.0)
    ap.add_argument('--seed', type=int, default=1, help='of the uneven spacing; give each round its own')
    ap.add_argument('--settle', type=float, default=4.0, help='seconds of silence after all listeners joined')
    ap.add_argument('streams', nargs='+', help='NAME=URL')
    args = ap.parse_args()

    feeder = Feeder(args.fifo)
    feeder.start()
    listeners = [Listener(*s.split('=', 1), args.out) for s in args.streams]
    for l in listeners:
        l.start()
    for l in listeners:
        l.connected.wait()
    # Past the burst that the server sends on connect, everything arrives live.
    time.sleep(args.settle)
    burst = tone_chunks(0.1)
    # Uneven spacing puts the bursts at every position within a capture block.
    jitter = random.Random(args.seed)
    for _ in range(args.bursts):
        feeder.burst(burst)
        time.sleep(args.spacing + jitter.uniform(0, 0.2))
    for l in listeners:
        l.stop = True
    feeder.stop = True
    for l in listeners:
        l.join()
    feeder.join()

    times = feeder.burst_times[:args.bursts]
    failed = False
    for l in listeners:
        values, error = latencies(l, times)
        if error:
            print(error)
            failed = True
            continue
        values_ms = [round(v * 1000) for v in values]
        print(f'{l.name:16s} median {statistics.median(values) * 1000:6.0f} ms  min {min(values_ms):5d}  '
              f'max {max(values_ms):5d}  (each: {" ".join(map(str, values_ms))})')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
