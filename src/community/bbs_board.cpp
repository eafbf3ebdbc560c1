/*
 * Implements the board behind its windows. Settings and the design are swapped under FLock and
 * read as copies, while the log serialises its own access. Handle sends each request to the post
 * handler, the "OK" probe, a design file or the listener page. Pages are built by filling the
 * design's HEAD, EACH, FORM and FOOT templates. Posts are decoded from the form, checked against
 * the required fields, appended to the log, saved automatically and passed to the OnPost callback.
 */
#include "community/bbs_board.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cmath>

#include "community/bbs_design.h"
#include "community/bbs_poster_id.h"
#include "community/bbs_static_path.h"
#include "platform/mem_ini_file.h"
#include "general/trip_name.h"

using bbstext::HtmlEscape;
using bbstext::StoredToHtml;

// The clock defaults to local wall time, and the design starts as an empty object, so pages render
// with empty templates until SelectDesign succeeds.
TBBSBoard::TBBSBoard(const QString& programDir, std::function<QString(const QString&)> messages,
                     const QString& dataDir)
    : FProgramDir(programDir),
      FDataDir(dataDir.isEmpty() ? programDir : dataDir),
      FMessages(std::move(messages)),
      FClock([] { return QDateTime::currentDateTime(); }),
      FDesign(std::make_shared<TBBSDesign>()) {}

TBBSBoard::~TBBSBoard() = default;

void TBBSBoard::SetOnPost(std::function<void(const QString&)> onPost) {
  std::lock_guard lock(FLock);
  FOnPost = std::move(onPost);
}

TBBSSettings TBBSBoard::Settings() const {
  std::lock_guard lock(FLock);
  return FSettings;
}

void TBBSBoard::SetSettings(const TBBSSettings& settings) {
  std::lock_guard lock(FLock);
  FSettings = settings;
}

void TBBSBoard::LoadSettingsFile() {
  TBBSSettings settings;
  // The file is read into a local copy that is swapped in under the lock in one step.
  settings.Load(TMemIniFile(QDir(FProgramDir).filePath(QStringLiteral("bbs.ini"))));
  SetSettings(settings);
}

bool TBBSBoard::SaveSettingsFile() const {
  if (!FWritable) return false;
  TMemIniFile ini(QDir(FProgramDir).filePath(QStringLiteral("bbs.ini")));
  // Settings() copies under the lock, so the file is written without holding FLock.
  Settings().Save(ini);
  return ini.UpdateFile();
}

QStringList TBBSBoard::Designs() const {
  return TBBSDesign::FindDesigns(QDir(FDataDir).filePath(QStringLiteral("bbs/template")));
}

bool TBBSBoard::SelectDesign(const QString& fileName) {
  const QStringList designs = Designs();
  if (designs.isEmpty()) return false;
  // The last design whose file name matches wins; with no match the first in sorted order is used.
  QString chosen = designs.first();
  for (const QString& path : designs)
    if (QFileInfo(path).fileName() == fileName) chosen = path;
  auto design = std::make_shared<TBBSDesign>();
  // The design is loaded outside the lock and swapped in only after it reads. A failed load keeps
  // the current design, and requests already running keep the shared copy they took.
  if (!design->Load(chosen)) return false;
  std::lock_guard lock(FLock);
  FDesign = std::move(design);
  FSettings.Design = QFileInfo(chosen).fileName();
  return true;
}

std::shared_ptr<const TBBSDesign> TBBSBoard::Design() const {
  std::lock_guard lock(FLock);
  return FDesign;
}

QString TBBSBoard::DesignFolder() const { return Design()->DefineBase(); }

// ---- Pages ----

QString TBBSBoard::Links(int postCount) const {
  // Aims at about ten page links. Example: 20 posts give step 2, k = 1, 3, …, 19 and links 1-, 2-,
  // 4-, …, 18-.
  const int step = std::max(1, static_cast<int>(std::nearbyint(postCount / 10.0)));
  QString links;
  for (int k = 1; k < postCount; k += step) {
    // The first link starts at post 1; later ones start one before k.
    const int n = k == 1 ? k : k - 1;
    links += QStringLiteral("<a href=\"?%1\">%1-</a> ").arg(n);
  }
  return links + QStringLiteral("<a href=\"?-50\">最新50</a>");
}

QString TBBSBoard::Info(const QStringList& f, const TBBSSettings& settings, bool djView) const {
  // Field 4 holds local time already counted as epoch seconds (see AddPost), so reading it as UTC
  // prints the poster's local clock without a second conversion.
  const QString time = QDateTime::fromSecsSinceEpoch(f.value(4).toLongLong(), Qt::UTC)
                           .toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
  // The ID is shown only when ViewID is on and the line has a sixth field.
  const QString id = settings.ViewID && f.size() > 5 ? QStringLiteral("ID:") + HtmlEscape(f[5]) : QString();
  const QString del =
      djView ? QStringLiteral("<a href=\"vosta://delete/%1/\">削除</a>").arg(f[0].toInt()) : QString();
  return QStringLiteral("%1 %2 %3").arg(time, id, del);
}

QString TBBSBoard::PostHtml(const QString& line, bool djView) const {
  const QStringList f = TBBSLog::Fields(line);
  // A line needs a number, name and mail to be shown; one with fewer fields renders as nothing.
  if (f.size() < 3) return {};
  const TBBSSettings settings = Settings();
  const QString name = StoredToHtml(f[1]);
  const QString mail = f[2];
  QHash<QString, QString> values;
  values.insert(QStringLiteral("NUM"), HtmlEscape(f[0]));
  // With a mail, the already-HTML name is wrapped in a mailto link whose address is converted to
  // plain text and escaped again.
  values.insert(QStringLiteral("NAME"), mail.isEmpty()
                                            ? name
                                            : QStringLiteral("<a href=\"mailto:%1\">%2</a>")
                                                  .arg(HtmlEscape(bbstext::StoredToPlain(mail)), name));
  values.insert(QStringLiteral("MESSAGE"), StoredToHtml(f.value(3)));
  values.insert(QStringLiteral("INFO"), Info(f, settings, djView));
  return TBBSDesign::Fill(Design()->Each(), values);
}

QString TBBSBoard::PageHtml(const QString& query, const QString& cookieFrom,
                            const QString& cookieMail) const {
  const auto design = Design();
  const QStringList lines = FLog.Lines();
  bool ok = false;
  // A non-numeric or empty query means 0, the start of the log.
  qint64 q = query.toLongLong(&ok);
  if (!ok) q = 0;
  const qint64 count = lines.size();
  qint64 first, last;
  // A negative query shows the last -q posts. Example: 60 lines (header plus 59 posts) with "-50"
  // gives first = max(9,0)+1 = 10 and last = 59, which is 50 posts.
  if (q < 0) {
    first = std::max<qint64>(count + q - 1, 0) + 1;
    last = count - 1;
  } else {
    // A positive query shows post q through q+100, capped at the last line, so at most 101 posts.
    // Index 0, the header, is never printed. A q past the end, or an empty log, leaves first above
    // last and prints no posts.
    first = std::max<qint64>(q, 1);
    last = std::min<qint64>(q + 100, count - 1);
  }
  // The page title comes from the header's second field.
  const QString title = lines.isEmpty() ? QString() : TBBSLog::Fields(lines[0]).value(1);
  QString page =
      TBBSDesign::Fill(design->Head(), {{QStringLiteral("TITLE"), StoredToHtml(title)},
                                        {QStringLiteral("BASE"), QString()},
                                        {QStringLiteral("LINKS"), Links(static_cast<int>(count - 1))}});
  for (qint64 i = first; i <= last; ++i) page += PostHtml(lines[i], false);
  page += TBBSDesign::Fill(design->Form(), {{QStringLiteral("WRITECGI"), QStringLiteral("write.cgi")},
                                            {QStringLiteral("COOKIE_FROM"), HtmlEscape(cookieFrom)},
                                            {QStringLiteral("COOKIE_MAIL"), HtmlEscape(cookieMail)}});
  return page + design->Foot();
}

QString TBBSBoard::DJViewHtml() const {
  const auto design = Design();
  const QStringList lines = FLog.Lines();
  const QString title = lines.isEmpty() ? QString() : TBBSLog::Fields(lines[0]).value(1);
  // The base points at the design folder as a file URL, so relative images and styles resolve in
  // the DJ's local view.
  const QString base =
      QStringLiteral("<base href=\"%1\">")
          .arg(HtmlEscape(QUrl::fromLocalFile(design->DefineBase() + QLatin1Char('/')).toString()));
  QString page = TBBSDesign::Fill(design->Head(), {{QStringLiteral("TITLE"), StoredToHtml(title)},
                                                   {QStringLiteral("BASE"), base},
                                                   {QStringLiteral("LINKS"), QString()}});
  page += QStringLiteral("<div id=\"eaches\">");
  // Every line after the header is rendered, with no paging.
  for (qsizetype i = 1; i < lines.size(); ++i) page += PostHtml(lines[i], true);
  page += QStringLiteral("</div>");
  return page + design->Foot();
}

// ---- Posts ----

TBBSBoard::TDecoded TBBSBoard::Decode(const bbstext::TFormFields& fields) {
  return {bbstext::DecodeFormText(fields.From), bbstext::DecodeFormText(fields.Mail),
          bbstext::DecodeFormText(fields.Message)};
}

bool TBBSBoard::WriteOKCheck(const TDecoded& post) const {
  const TBBSSettings s = Settings();
  // A post is refused when any field the options require is empty.
  return !(s.RequireName && post.From.isEmpty()) && !(s.RequireMail && post.Mail.isEmpty()) &&
         !(s.RequireMsg && post.Message.isEmpty());
}

QString TBBSBoard::AddPost(const TDecoded& post, const QString& id) {
  const TBBSSettings settings = Settings();
  const QDateTime now = FClock();
  TBBSPost p;
  // An empty name is replaced by the no-name handle before the crypt-code name is built.
  p.Name = BuildTripName(post.From.isEmpty() ? settings.NoNameHandle : post.From);
  p.Mail = post.Mail;
  p.Message = post.Message;
  // The UTC offset is added to store local time as epoch seconds. Example: 12:00 in UTC+9 (03:00
  // UTC) stores the epoch of 12:00 UTC, which Info prints as 12:00.
  p.Time = now.toSecsSinceEpoch() + now.offsetFromUtc();
  p.ID = id;
  const QString line = FLog.Append(p);
  // Only a stored post triggers a save.
  if (!line.isEmpty()) AutoSave();
  return line;
}

QString TBBSBoard::AddMasterPost(const TDecoded& post) {
  {
    // The master's name and mail are recorded in the options before the post is stored.
    std::lock_guard lock(FLock);
    FSettings.MasterName = post.From;
    FSettings.MasterMail = post.Mail;
  }
  return AddPost(post, QStringLiteral("MASTER"));
}

bool TBBSBoard::DeletePost(int number) {
  // An unknown or already deleted number saves nothing.
  if (!FLog.Delete(number)) return false;
  AutoSave();
  return true;
}

void TBBSBoard::Reset() {
  // The new header takes the title from the options.
  FLog.Reset(Settings().Title);
  AutoSave();
}

void TBBSBoard::SetTitle(const QString& title) {
  {
    std::lock_guard lock(FLock);
    // The options' title is set under the board's lock and the header under the log's own lock.
    FSettings.Title = title;
  }
  FLog.SetTitle(title);
}

// ---- Log files ----

QString TBBSBoard::LogFolder() const { return QDir(FProgramDir).filePath(QStringLiteral("bbs")); }

QString TBBSBoard::CurrentLogFile() const {
  std::lock_guard lock(FLock);
  return FCurrentLogFile;
}

bool TBBSBoard::LoadLog(const QString& path) {
  // On failure the current file and title stay as they were.
  if (!FLog.LoadFromFile(path)) return false;
  const QString title = FLog.Title();
  std::lock_guard lock(FLock);
  FCurrentLogFile = path;
  FSettings.Title = title;
  return true;
}

bool TBBSBoard::SaveLog(const QString& path) const { return FLog.SaveToFile(path); }

void TBBSBoard::AutoSave() {
  // Settings() takes FLock itself, and std::mutex is not recursive, so it must be checked before
  // the lock below is taken.
  if (!FWritable || !Settings().AutoSave) return;
  QString file;
  {
    std::lock_guard lock(FLock);
    // A new file, named from the clock as "yyyy_MM_dd HH_mm_ss.log", is started when there is no
    // current file or it has been removed.
    if (FCurrentLogFile.isEmpty() || !QFileInfo::exists(FCurrentLogFile)) {
      const QDateTime now = FClock();
      FCurrentLogFile =
          QDir(LogFolder())
              .filePath(now.toString(QStringLiteral("yyyy_MM_dd HH_mm_ss")) + QStringLiteral(".log"));
    }
    file = FCurrentLogFile;
  }
  // The log folder is created before each save in case it is missing.
  QDir().mkpath(LogFolder());
  FLog.SaveToFile(file);
}

// ---- Requests ----

TBBSResponse TBBSBoard::TextResponse(const char* key, int status) const {
  TBBSResponse r;
  r.Status = status;
  r.ContentType = "text/plain; charset=UTF-8";
  r.Body = Text(key).toUtf8();
  return r;
}

TBBSResponse TBBSBoard::Handle(const TBBSRequest& request) {
  // The size check comes first, so an oversized body is never parsed.
  if (request.Body.size() > kMaxFormBody) return TooLargeResponse();
  if (request.Path == QStringLiteral("/write.cgi")) return HandleWrite(request);
  // The probe the reachability check fetches; it must answer exactly "OK".
  if (request.Path == QStringLiteral("/test.cgi")) {
    TBBSResponse r;
    r.ContentType = "text/plain; charset=UTF-8";
    r.Body = "OK";
    return r;
  }
  if (IsDesignDocument(request.Path)) return HandleDocument(request);
  TBBSResponse r;
  // PageHtml reads the query as a number; the cookies prefill the form.
  r.Body = PageHtml(QString::fromLatin1(request.Query), bbstext::CookieText(request.Cookie, "From"),
                    bbstext::CookieText(request.Cookie, "Mail"))
               .toUtf8();
  return r;
}

TBBSResponse TBBSBoard::HandleDocument(const TBBSRequest& request) const {
  const auto file = ResolveDesignFile(DesignFolder(), request.Path);
  QFile f(file.value_or(QString()));
  // An unresolved path or an unreadable file both give the 404 text.
  if (!file || !f.open(QIODevice::ReadOnly)) return TextResponse("MSG_BBS_FILE_NOTFOUND", 404);
  TBBSResponse r;
  r.ContentType = DesignDocumentType(*file);
  r.Body = f.readAll();
  return r;
}

TBBSResponse TBBSBoard::HandleWrite(const TBBSRequest& request) {
  const TDecoded post = Decode(bbstext::SplitForm(request.Body));
  if (!WriteOKCheck(post)) return RefusedWriteResponse();
  // The cookies are sent whether or not the post was stored, so the form stays prefilled next
  // time.
  const QList<QByteArray> cookies{"From=" + bbstext::CookieValue(post.From) + "; Path=/",
                                  "Mail=" + bbstext::CookieValue(post.Mail) + "; Path=/"};
  // The poster ID is derived from the remote address and today's date.
  const QString line = AddPost(post, MakePosterID(request.RemoteAddress, FClock().date()));
  TBBSResponse r;
  if (line.isEmpty()) {
    // An empty line means the log had no header, so nothing was stored.
    r = TextResponse("MSG_BBS_NOT_INIT");
  } else {
    std::function<void(const QString&)> onPost;
    {
      std::lock_guard lock(FLock);
      // The callback is copied under the lock and called outside it, so a callback that calls back
      // into the board cannot deadlock on FLock.
      onPost = FOnPost;
    }
    if (onPost) onPost(line);
    QFile finish(QDir(FDataDir).filePath(QStringLiteral("bbs/template/finish.html")));
    // Without a readable finish page the answer is a plain "OK".
    r.Body = finish.open(QIODevice::ReadOnly) ? finish.readAll() : QByteArray("OK");
  }
  r.SetCookies = cookies;
  return r;
}
