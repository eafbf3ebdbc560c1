// The board over real HTTP on loopback: posts, cookies, the size limit, served
// files and path traversal, concurrent posters and a flood of requests.
#include "community/bbs_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <atomic>
#include <fstream>
#include <thread>

#include "community/bbs_fixture.h"
#include "support/hostile_clients.h"

namespace {

// Sends raw bytes and reads the whole answer (the request asks to close).
std::string RawExchange(int port, const std::string& request) {
  // Connects by raw socket, so requests that an HTTP client library would reject or normalise can
  // be sent byte for byte.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The 10 s receive timeout bounds the read loop below if the server never closes the connection.
  timeval tv{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  std::string answer;
  // If connect fails, the answer stays empty, and any check that looks for a status in it fails.
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    // MSG_NOSIGNAL keeps a connection the server already closed from raising SIGPIPE and killing
    // the test process.
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buf[4096];
    // Reads until the server closes (recv returns 0), an error occurs or the timeout runs out.
    for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;) answer.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return answer;
}

std::string Get(int port, const std::string& target) {
  // Connection: close makes the server end the exchange, which is what lets RawExchange's read
  // loop stop.
  return RawExchange(port, "GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
}

long ResidentKiB() {
  // Reads VmRSS, the resident set size in KiB, from the process's status file. Returns 0 if the
  // line is not found.
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key)
    if (key == "VmRSS:" && status >> value) return value;
  return 0;
}

class BBSServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Counts each post the board reports. The counter is atomic because posts arrive through the
    // server while the test thread reads it.
    f.Board.SetOnPost([this](const QString&) { ++Notified; });
    // Port 0 lets the system pick a free port, which is read back after the server starts.
    ASSERT_TRUE(Server.Start(0, QStringLiteral("127.0.0.1")));
    Port = Server.Port();
  }
  httplib::Result PostForm(const std::string& body, const httplib::Headers& headers = {}) {
    // A fresh client is made for every call, so each post uses its own connection.
    httplib::Client c("127.0.0.1", Port);
    return c.Post("/write.cgi", headers, body, "application/x-www-form-urlencoded");
  }
  BBSBoardFixture f;
  // Declared after f because it takes f's board by reference. Members are built in declaration
  // order and destroyed in reverse, so the server goes before the board.
  TBBSServer Server{f.Board};
  int Port = 0;
  std::atomic<int> Notified{0};
};

}  // namespace

TEST_F(BBSServerTest, PostsWithAndWithoutNameSetCookiesThatPrefillTheForm) {
  // The fields are percent-encoded, and the mail holds an encoded ';' and '%' that the cookie must
  // carry through.
  auto r =
      PostForm("FROM=%E5%A4%AA%E9%83%8E%23key&MAIL=dj%40example.jp%3B%25&MESSAGE=%E3%81%AF%E3%81%84%0D%0A2");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_NE(r->body.find("書き込みが終わりました"), std::string::npos);
  // One Set-Cookie header is sent for the name and one for the mail, in that order.
  ASSERT_EQ(r->get_header_value_count("Set-Cookie"), 2u);
  const std::string fromCookie = r->get_header_value("Set-Cookie", 0);
  const std::string mailCookie = r->get_header_value("Set-Cookie", 1);
  // rfind with position 0 is a starts-with check.
  EXPECT_EQ(fromCookie.rfind("From=", 0), 0u);
  auto anon = PostForm("FROM=&MAIL=&MESSAGE=anon");
  ASSERT_TRUE(anon);
  // (The client decodes header values once, as the server does.)
  EXPECT_EQ(anon->get_header_value("Set-Cookie", 0), "From=%7F; Path=/");
  EXPECT_EQ(Notified.load(), 2);

  httplib::Client c("127.0.0.1", Port);
  // Sent back as a browser would: the values as they were set, undecoded.
  auto raw = [](const std::string& setCookie) {
    // Cuts off the "; Path=/" part and re-encodes everything except '='. This undoes the client's
    // single decode, so the server sees what a browser would send back.
    const std::string pair = setCookie.substr(0, setCookie.find("; Path"));
    return QByteArray::fromStdString(pair).toPercentEncoding("=").toStdString();
  };
  auto page = c.Get("/", {{"Cookie", raw(fromCookie) + "; " + raw(mailCookie)}});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=UTF-8");
  // The name cookie prefills the form with the name exactly as typed, secret included.
  EXPECT_NE(page->body.find("name=\"FROM\" size=\"20\" value=\"太郎#key\""), std::string::npos) << page->body;
  EXPECT_NE(page->body.find("value=\"dj@example.jp;%\""), std::string::npos);
  EXPECT_NE(page->body.find("太郎◆"), std::string::npos);
  // The first "#key" is the one right after the name in the form value, so the secret appears
  // nowhere else; the post itself shows the ◆ name. The offset uses the UTF-8 byte size of the
  // name.
  EXPECT_EQ(page->body.find("#key"),
            page->body.find("太郎#key") + std::string("太郎").size());  // only in the form
  // The posted CR LF is stored as <br>.
  EXPECT_NE(page->body.find("はい<br>2"), std::string::npos);
  EXPECT_NE(page->body.find("名無しさん"), std::string::npos);
  EXPECT_NE(page->body.find("ID:"), std::string::npos);
  auto test = c.Get("/test.cgi");
  ASSERT_TRUE(test);
  // test.cgi answers with the plain body OK.
  EXPECT_EQ(test->body, "OK");
}

TEST_F(BBSServerTest, PageQueriesArriveAsTyped) {
  // Each message ends in "end", so searching for post1end cannot match post10end.
  for (int i = 1; i <= 30; ++i) ASSERT_TRUE(PostForm("MESSAGE=post" + std::to_string(i) + "end"));
  auto shows = [&](const std::string& target, int n) {
    return Get(Port, target).find("post" + std::to_string(n) + "end") != std::string::npos;
  };
  EXPECT_TRUE(shows("/?-50", 1) && shows("/?-50", 30));
  // -5 with 30 posts shows 26 to 30 and not 25; the raw Get keeps the query exactly as typed.
  EXPECT_TRUE(!shows("/?-5", 25) && shows("/?-5", 26) && shows("/?-5", 30));
  EXPECT_TRUE(!shows("/?20", 19) && shows("/?20", 20) && shows("/?20", 30));
  EXPECT_NE(Get(Port, "/").find("<a href=\"?-50\">最新50</a>"), std::string::npos);
}

TEST_F(BBSServerTest, FormBodyOf51200IsTakenAnd51201RefusedUnread) {
  const std::string head = "FROM=a&MESSAGE=";
  // The head is 15 bytes, so the padding brings the body to exactly 51200 bytes, which is
  // accepted.
  auto ok = PostForm(head + std::string(51200 - head.size(), 'x'));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
  EXPECT_EQ(f.Board.Log().Count(), 2);
  auto big = PostForm(head + std::string(51201 - head.size(), 'x'));
  ASSERT_TRUE(big);
  // One more byte gets status 413 with the MSG_BBS_TOO_LARGE text, and the log still holds only
  // the header and one post.
  EXPECT_EQ(big->status, 413);
  EXPECT_EQ(QString::fromStdString(big->body), f.Dir.Text("MSG_BBS_TOO_LARGE"));
  EXPECT_EQ(f.Board.Log().Count(), 2);
  // A huge announced body is answered at once, without waiting for it.
  const std::string answer = RawExchange(
      Port,
      "POST /write.cgi HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000000\r\nConnection: close\r\n\r\nFROM=");
  // Only 5 body bytes follow a length of 10^9. The 413 status line must come first, without the
  // server waiting out the socket timeout.
  EXPECT_EQ(answer.rfind("HTTP/1.1 413", 0), 0u) << answer;
  EXPECT_NE(answer.find(f.Dir.Text("MSG_BBS_TOO_LARGE").toStdString()), std::string::npos);
}

TEST_F(BBSServerTest, DocumentsAreServedFromTheDesignFolderAndNothingOutsideIt) {
  // style.css is served from the default design folder.
  auto css = Get(Port, "/style.css");
  EXPECT_NE(css.find("200 OK"), std::string::npos);
  EXPECT_NE(css.find(".post {"), std::string::npos);
  // Files outside the design folder that a traversal would reach.
  QFile secret(f.Dir.File("secret.html"));
  ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
  secret.write("SECRET-CONTENT");
  secret.close();
  // This symlink sits inside the design folder but points outside it; /link.html must still give
  // 404, so a served file must also lie in the folder after the link is resolved.
  ASSERT_TRUE(QFile::link(f.Dir.File("secret.html"), f.Dir.File("bbs/template/default/link.html")));
  const std::string abs = f.Dir.File("secret.html").toStdString();
  // The targets cover plain and encoded dots and slashes, backslashes, absolute paths, a NUL byte,
  // a name from the parent folder and a drive letter. Every one must give 404 and never the file's
  // content.
  const std::string targets[] = {
      "/../../../secret.html",
      "/%2e%2e/%2e%2e/%2e%2e/secret.html",
      "/%2E%2E%2F%2E%2E%2F%2E%2E%2Fsecret.html",
      "/..\\..\\..\\secret.html",
      "/%5c..%5c..%5c..%5csecret.html",
      "/" + abs,
      "//" + abs.substr(1),
      abs,
      "/./../../../secret.html",
      "/style.css/../../../secret.html",
      "/link.html",
      "/..%00/secret.html",
      "/missing.png",
      "/../finish.html",
      "/C:/secret.html",
  };
  for (const std::string& target : targets) {
    const std::string answer = Get(Port, target);
    EXPECT_NE(answer.find(" 404 "), std::string::npos) << target << "\n" << answer;
    EXPECT_EQ(answer.find("SECRET-CONTENT"), std::string::npos) << target;
  }
  // The 404 body is the MSG_BBS_FILE_NOTFOUND text.
  EXPECT_NE(Get(Port, "/missing.png").find(f.Dir.Text("MSG_BBS_FILE_NOTFOUND").toStdString()),
            std::string::npos);
}

TEST_F(BBSServerTest, AttemptedMarkupArrivesAsText) {
  // Markup sent in both the name and the message must reach the page escaped.
  ASSERT_TRUE(
      PostForm("FROM=%3Cscript%3Ealert(1)%3C%2Fscript%3E&MESSAGE=%3Cimg+src%3Dx+onerror%3Dalert(2)%3E"));
  const std::string page = Get(Port, "/");
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("<img"), std::string::npos);
  EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(page.find("&lt;img src=x onerror=alert(2)&gt;"), std::string::npos);
}

TEST_F(BBSServerTest, TwentyConcurrentPostersLoseNoPost) {
  constexpr int kPosters = 20, kEach = 10;
  // Twenty threads each keep one client and send 10 posts, so 200 posts arrive while other posts
  // are being written.
  std::vector<std::thread> posters;
  std::atomic<int> answered{0};
  for (int p = 0; p < kPosters; ++p)
    posters.emplace_back([&, p] {
      httplib::Client c("127.0.0.1", Port);
      for (int i = 0; i < kEach; ++i) {
        auto r =
            c.Post("/write.cgi",
                   "FROM=p" + std::to_string(p) + "&MESSAGE=m" + std::to_string(p) + "_" + std::to_string(i),
                   "application/x-www-form-urlencoded");
        // A failure records the status code, or -1 with the client's error when no answer came.
        if (r && r->status == 200)
          ++answered;
        else
          ADD_FAILURE() << (r ? r->status : -1) << " " << (r ? "" : httplib::to_string(r.error()));
      }
    });
  for (auto& t : posters) t.join();
  EXPECT_EQ(answered.load(), kPosters * kEach);
  // Every post must also trigger the board's notification exactly once.
  EXPECT_EQ(Notified.load(), kPosters * kEach);
  const QStringList lines = f.Board.Log().Lines();
  // 201 lines: the header plus all 200 posts.
  ASSERT_EQ(lines.size(), kPosters * kEach + 1);
  QSet<QString> messages;
  for (int i = 1; i < lines.size(); ++i) {
    const QStringList fields = TBBSLog::Fields(lines[i]);
    // Post numbers must match line indexes 1 to 200, with no gap or repeat, and the 200 distinct
    // messages show that no post overwrote another.
    EXPECT_EQ(fields[0], QString::number(i));
    messages.insert(fields[3]);
  }
  EXPECT_EQ(messages.size(), kPosters * kEach);
}

TEST_F(BBSServerTest, FloodOf2000RequestsFrom50ConnectionsLeavesItAnsweringWithFlatMemory) {
  // Twenty posts give the pages some content to render.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(PostForm("FROM=a&MESSAGE=" + std::to_string(i)));
  auto flood = [&] {
    std::vector<std::thread> clients;
    std::atomic<int> ok{0};
    for (int c = 0; c < 50; ++c)
      clients.emplace_back([&, c] {
        httplib::Client cli("127.0.0.1", Port);
        for (int i = 0; i < 40; ++i) {
          // Paths rotate by (c+i)%5, so each of the five paths gets 400 of the 2000 requests,
          // including a 404 path and test.cgi.
          const char* paths[] = {"/", "/?-50", "/style.css", "/../x.html", "/test.cgi"};
          auto r = cli.Get(paths[(c + i) % 5]);
          // Any answer counts, a 404 included; only a missing response is a failure.
          if (r) ++ok;
        }
      });
    for (auto& t : clients) t.join();
    return ok.load();
  };
  // The first flood warms up the server, so the memory measurement compares only the second flood.
  EXPECT_EQ(flood(), 2000);
  const long before = ResidentKiB();
  EXPECT_EQ(flood(), 2000);
  const long after = ResidentKiB();
  RecordProperty("resident_kib_before", static_cast<int>(before));
  RecordProperty("resident_kib_after", static_cast<int>(after));
  // The server must still answer test.cgi with a body ending in OK after both floods.
  EXPECT_EQ(Get(Port, "/test.cgi").substr(Get(Port, "/test.cgi").size() - 2), "OK");
#if !defined(__SANITIZE_ADDRESS__)
  // Growth must stay under 4 MiB (4 * 1024 KiB). This check is skipped under AddressSanitizer,
  // which holds on to freed memory.
  EXPECT_LT(after - before, 4 * 1024) << before << " KiB before, " << after << " KiB after";
#endif
  Server.Stop();
  // Running must report false once Stop returns.
  EXPECT_FALSE(Server.Running());
}

// The board faces the Internet: 200 connections that never send a byte and
// 16 that send their headers a byte a second hold no worker hostage; normal
// requests are answered while all of them stay connected.
TEST_F(BBSServerTest, IdleAndSlowClientsDoNotBlockNormalRequests) {
  // Stores a post whose text the later pages must show.
  ASSERT_TRUE(PostForm("FROM=a&MESSAGE=hello"));
  // 200 connections that send nothing plus 16 that send a byte a second make the 216 checked next.
  HostileClients hostile(static_cast<quint16>(Port), 200, 16);
  ASSERT_EQ(hostile.Connected(), 216);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // every connection has been accepted
  for (int i = 0; i < 3; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const std::string answer = Get(Port, "/");
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_NE(answer.find("200"), std::string::npos) << i;
    EXPECT_NE(answer.find("hello"), std::string::npos) << i;
    // Each normal request must be answered within 1000 ms while all 216 connections stay open.
    EXPECT_LT(ms.count(), 1000) << "request " << i << " waited for the hostile clients";
    RecordProperty("answer_ms_" + std::to_string(i), static_cast<int>(ms.count()));
  }
}
