// HTTPTransfer against a server started by the test on 127.0.0.1, and the
// response parser fed directly with hostile answers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "framework/app/AppTestSupport.h"
#include "framework/net/HTTPResponseParser.h"
#include "framework/net/HTTPTransfer.h"
#include "framework/net/LoopbackServer.h"
#include "framework/platform/TcpSocket.h"

namespace Vell {
namespace {

using nettest::LoopbackServer;

// A complete request that asks the server to close afterwards, so a body without a length can end
// at the close.
const std::string kGet = "GET /x HTTP/1.1\r\nHost: here\r\nConnection: close\r\n\r\n";

// Sends the answer and closes.
LoopbackServer::Script Answer(const std::string& response) {
    // The server receives the client's request as the third argument, and this script ignores it.
    return [response](LoopbackServer&, int fd, const std::string&) {
        LoopbackServer::SendAll(fd, response);
    };
}

struct Outcome {
    int result;
    std::string content;
};

// Blocks until the transfer ends. It then returns the result code and body as they stand.
Outcome Fetch(LoopbackServer& server, const std::string& request = kGet) {
    HTTPTransfer t;
    t.SendRequest(server.Url("/x"), request);
    t.WaitFinish();
    return {t.GetResultState(), t.GetContent()};
}

// A missing port gives 80 and a missing path gives "/". A port that is out of range or not numeric
// gives 0, and the scheme stays empty when none is written.
TEST(HTTPTransferUrl, SchemeHostPortAndPathAreTakenApart) {
    struct Case {
        const char* url;
        const char* scheme;
        const char* host;
        int port;
        const char* path;
    } cases[] = {
        {"http://example.org/a/b?c", "http", "example.org", 80, "/a/b?c"},
        {"example.org", "", "example.org", 80, "/"},
        {"host:8080/path", "", "host", 8080, "/path"},
        {"http://host:81", "http", "host", 81, "/"},
        {"host:99999/", "", "host", 0, "/"}, // out of range: connects nowhere
        {"host:12ab/", "", "host", 0, "/"},
    };
    for (const Case& c : cases) {
        HTTPTransfer t;
        t.PrepareTransfer(c.url);
        EXPECT_EQ(t.GetScheme(), c.scheme) << c.url;
        EXPECT_EQ(t.GetHost(), c.host) << c.url;
        EXPECT_EQ(t.GetPort(), c.port) << c.url;
        EXPECT_EQ(t.GetPath(), c.path) << c.url;
        // Preparing alone only parses the URL, so the transfer stays in progress without
        // connecting.
        EXPECT_EQ(t.GetResultState(), HTTPTransfer::RESULT_IN_PROGRESS);
    }
}

TEST(HTTPTransferUrl, EachPreparationAndResetTakesANewTransferId) {
    HTTPTransfer t;
    int first = t.GetTransferId();
    t.PrepareTransfer("h/");
    int prepared = t.GetTransferId();
    EXPECT_GT(prepared, first + 1); // Reset and PrepareTransfer each take one
    t.Reset();
    EXPECT_GT(t.GetTransferId(), prepared);
    EXPECT_EQ(t.GetResultState(), HTTPTransfer::RESULT_IDLE);
    EXPECT_EQ(t.GetUrl(), "");
    EXPECT_EQ(t.GetPath(), "");
}

TEST(HTTPTransferLoopback, PortInTheUrlIsUsedAndTheRequestGoesOutUnchanged) {
    const std::string request = "POST /y HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc";
    // The content length 4 matches "body" exactly, so the transfer can finish without waiting for
    // a close.
    LoopbackServer server(Answer("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nbody"));
    Outcome o = Fetch(server, request);
    server.Join();
    EXPECT_EQ(o.result, HTTPTransfer::RESULT_DONE);
    EXPECT_EQ(o.content, "body");
    // The server records exactly the bytes it received, which must equal the raw request text.
    EXPECT_EQ(server.Request(), request);
}

// A 404 gives its own result. Other non-2xx codes, and a status line too short to hold a
// three-digit code, give the general HTTP error. Every failing status leaves the content empty.
TEST(HTTPTransferLoopback, StatusLinesGiveTheirResults) {
    struct Case {
        const char* response;
        int result;
    } cases[] = {
        {"HTTP/1.1 404 Not Found\r\nContent-Length: 5\r\n\r\ngone!",
         HTTPTransfer::RESULT_NOT_FOUND},
        {"HTTP/1.0 500 Oops\r\n\r\nbad", HTTPTransfer::RESULT_HTTP_ERROR},
        {"HTTP/1.1 301 Moved\r\nLocation: /z\r\n\r\n", HTTPTransfer::RESULT_HTTP_ERROR},
        {"HTTP/1.1 2\r\n\r\n", HTTPTransfer::RESULT_HTTP_ERROR},
    };
    for (const Case& c : cases) {
        LoopbackServer server(Answer(c.response));
        Outcome o = Fetch(server);
        EXPECT_EQ(o.result, c.result) << c.response;
        EXPECT_EQ(o.content, "") << c.response;
    }
}

TEST(HTTPTransferLoopback, TwoChunksOfFiveAndThreeBytesMakeEightBytes) {
    LoopbackServer server([](LoopbackServer&, int fd, const std::string&) {
        // The chunks arrive in two separate sends, so the body is assembled across receives.
        LoopbackServer::SendAll(
            fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n");
        LoopbackServer::SendAll(fd, "3\r\nabc\r\n0\r\n\r\n");
    });
    Outcome o = Fetch(server);
    EXPECT_EQ(o.result, HTTPTransfer::RESULT_DONE);
    EXPECT_EQ(o.content, "helloabc");
}

TEST(HTTPTransferLoopback, WithoutContentLengthTheBodyRunsUntilTheServerCloses) {
    // The body is 3003 bytes long with no length header.
    std::string body(3000, 'q'); // many receives of 256 bytes
    body += "end";
    LoopbackServer server(Answer("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body));
    Outcome o = Fetch(server);
    EXPECT_EQ(o.result, HTTPTransfer::RESULT_DONE);
    EXPECT_EQ(o.content, body);
}

TEST(HTTPTransferLoopback, AStalledServerIsAbortedWithResultFive) {
    LoopbackServer server([](LoopbackServer& s, int fd, const std::string&) {
        s.WaitForClientClose(fd); // never answers
    });
    HTTPTransfer t;
    t.SendRequest(server.Url("/x"), kGet);
    // Waiting for the accept ensures the connection exists before the in-progress state is
    // checked, and before the abort is issued.
    server.Accepted().wait();
    EXPECT_EQ(t.GetResultState(), HTTPTransfer::RESULT_IN_PROGRESS);
    t.Abort();
    t.WaitFinish();
    EXPECT_EQ(t.GetResultState(), HTTPTransfer::RESULT_ABORTED);
    EXPECT_FALSE(t.IsBusy());
}

TEST(HTTPTransferLoopback, DestroyingATransferInFlightEndsItsThread) {
    LoopbackServer server(
        [](LoopbackServer& s, int fd, const std::string&) { s.WaitForClientClose(fd); });
    auto t = std::make_unique<HTTPTransfer>();
    t->SendRequest(server.Url("/x"), kGet);
    server.Accepted().wait();
    t.reset();
    // Join returns only after the script's WaitForClientClose does, so a transfer thread left
    // running would hang the test here.
    server.Join(); // the client's close reached the server
}

TEST(HTTPTransferLoopback, ARefusedConnectionGivesEight) {
    HTTPTransfer t;
    // ClosedPort gives a port with no listener, so the connection is refused.
    t.SendRequest("127.0.0.1:" + std::to_string(nettest::ClosedPort()) + "/", kGet);
    t.WaitFinish();
    EXPECT_EQ(t.GetResultState(), HTTPTransfer::RESULT_CANT_CONNECT);
}

// Names go through the transfer's resolver; the loopback-only one answers
// for this machine and refuses every other name without asking the system,
// so no test's lookup ever leaves the machine.
TEST(HTTPTransferLoopback, AnUnresolvableHostGivesSeven) {
    HTTPTransfer t;
    t.SetResolver(&LoopbackNameResolver());
    t.SendRequest("http://no-such-host.invalid/", kGet);
    t.WaitFinish();
    EXPECT_EQ(t.GetResultState(), HTTPTransfer::RESULT_CANT_RESOLVE);
}

class CountingResolver : public NameResolver {
  public:
    // Records each host before passing it on to the loopback resolver, so the test can see exactly
    // which names were looked up.
    bool Resolve(const std::string& host, uint32_t& address) override {
        asked.push_back(host);
        return LoopbackNameResolver().Resolve(host, address);
    }
    std::vector<std::string> asked;
};

TEST(HTTPTransferLoopback, NamesGoThroughTheResolverSeam) {
    uint32_t address = 0;
    EXPECT_TRUE(LoopbackNameResolver().Resolve("localhost", address));
    EXPECT_TRUE(LoopbackNameResolver().Resolve("127.3.2.1", address));
    // The loopback resolver refuses real names and addresses, the empty string, a trailing-dot
    // "localhost" and IPv6 "::1".
    for (const char* elsewhere : {"example.org", "10.0.0.1", "8.8.8.8", "", "localhost.", "::1"})
        EXPECT_FALSE(LoopbackNameResolver().Resolve(elsewhere, address)) << elsewhere;
    // The environment CTest gives every test program makes the loopback
    // resolver every transfer's default.
    ASSERT_EQ(setenv("VELL_NAME_RESOLVER", "loopback", 1), 0);
    EXPECT_EQ(&HTTPTransfer::DefaultResolver(), &LoopbackNameResolver());

    LoopbackServer server(Answer("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"));
    CountingResolver resolver;
    HTTPTransfer t;
    t.SetResolver(&resolver);
    t.SendRequest("http://localhost:" + std::to_string(server.Port()) + "/", kGet);
    t.WaitFinish();
    EXPECT_EQ(t.GetResultState(), HTTPTransfer::RESULT_DONE);
    EXPECT_EQ(t.GetContent(), "ok");
    // Reuses the same object without Reset. The second URL must still be looked up through the
    // same resolver and refused.
    t.SendRequest("http://report.example/", kGet);
    t.WaitFinish();
    EXPECT_EQ(t.GetResultState(), HTTPTransfer::RESULT_CANT_RESOLVE);
    // Only names are recorded, in order. One entry per transfer shows that each transfer looked up
    // its host once.
    EXPECT_EQ(resolver.asked, (std::vector<std::string>{"localhost", "report.example"}));
}

// A server that takes the request and then says nothing (or stops half-way)
// ends the transfer with its own result after the read time-out, where it
// once waited for ever.
TEST(HTTPTransferLoopback, ASilentServerEndsInATimeOut) {
    // One answer sends nothing. The other sends 4 of the 100 promised body bytes and then stalls.
    const std::string answers[] = {"", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nhalf"};
    for (const std::string& answer : answers) {
        SCOPED_TRACE(answer);
        LoopbackServer server([answer](LoopbackServer& s, int fd, const std::string&) {
            LoopbackServer::SendAll(fd, answer);
            s.WaitForClientClose(fd);
        });
        HTTPTransfer t;
        // The connect time-out keeps its default, while the read time-out is cut to 300 ms so the
        // test ends quickly.
        t.SetTimeouts(HTTPTransfer::kDefaultConnectTimeoutMs, 300);
        t.SendRequest(server.Url(), kGet);
        t.WaitFinish();
        EXPECT_EQ(t.GetResultState(), HTTPTransfer::RESULT_TIMED_OUT);
        EXPECT_NE(std::string(HTTPTransfer::ResultText(t.GetResultState())).find("timed out"),
                  std::string::npos);
    }
}

// The three answers are a 20000-byte header line, 100000 bytes with no line end, and a chunk size
// of 20 hex digits. Each must give the HTTP error with no content. The server waits for the client
// to close, so the client has to stop on its own.
TEST(HTTPTransferLoopback, AnAnswerThatBreaksABoundFailsWithoutEndlessReading) {
    std::string hugeHeader =
        "HTTP/1.1 200 OK\r\nX-Junk: " + std::string(20000, 'j') + "\r\n\r\nbody";
    std::string endlessLine(100000, 'x'); // never a CR LF
    std::string hugeChunk =
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFFFFF\r\n";
    for (const std::string& response : {hugeHeader, endlessLine, hugeChunk}) {
        LoopbackServer server([response](LoopbackServer& s, int fd, const std::string&) {
            LoopbackServer::SendAll(fd, response);
            s.WaitForClientClose(fd); // the client must stop on its own
        });
        Outcome o = Fetch(server);
        EXPECT_EQ(o.result, HTTPTransfer::RESULT_HTTP_ERROR) << response.substr(0, 40);
        EXPECT_EQ(o.content, "");
    }
}

TEST(HTTPTransferLoopback, ResetAllowsASecondRequestOnTheSameObject) {
    LoopbackServer a(Answer("HTTP/1.1 404 Not Found\r\n\r\n"));
    LoopbackServer b(Answer("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"));
    HTTPTransfer t;
    t.SendRequest(a.Url(), kGet);
    t.WaitFinish();
    EXPECT_EQ(t.GetResultState(), HTTPTransfer::RESULT_NOT_FOUND);
    // Reset clears the earlier result so the same object can carry a new request.
    t.Reset();
    EXPECT_EQ(t.GetResultState(), HTTPTransfer::RESULT_IDLE);
    t.SendRequest(b.Url(), kGet);
    t.WaitFinish();
    EXPECT_EQ(t.GetResultState(), HTTPTransfer::RESULT_DONE);
    EXPECT_EQ(t.GetContent(), "ok");
}

// --- the parser, fed directly -------------------------------------------

struct ParseCase {
    const char* name;
    std::string response;
    bool close; // the server closes after the bytes
    int result;
    std::string content;
};

// maxContent 1000 gives the cap that the table's limit cases refer to. The bytes are fed in pieces
// of step bytes, and Close marks the server closing the connection.
HTTPResponseParser Parse(const std::string& bytes, bool close, size_t step) {
    HTTPResponseParser::Limits limits;
    limits.maxContent = 1000;
    HTTPResponseParser p(limits);
    for (size_t i = 0; i < bytes.size(); i += step)
        p.Feed(bytes.data() + i, std::min(step, bytes.size() - i));
    if (close) p.Close();
    return p;
}

TEST(HTTPResponseParser, AnswersGiveTheirResultWhateverTheyAreCutInto) {
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    // Chunk sizes are hex. 3E9 is 1001, one over the cap of 1000. 3E8 is exactly 1000, so the
    // following 1-byte chunk is what goes over.
    const ParseCase cases[] = {
        {"sized", ok + "Content-Length: 3\r\n\r\nabcdef", false, 0, "abc"},
        {"sized, lower-case name", ok + "content-length: 2\r\n\r\nab", false, 0, "ab"},
        {"until close", ok + "\r\nxyz", true, 0, "xyz"},
        {"empty body by length", ok + "Content-Length: 0\r\n\r\n", false, 0, ""},
        {"chunked with extension",
         ok + "Transfer-Encoding: chunked\r\n\r\n2;x=y\r\nab\r\n1\r\nc\r\n0\r\n\r\n", false, 0,
         "abc"},
        {"any coding but identity is chunked",
         ok + "Transfer-Encoding: gzip, chunked\r\n\r\n1\r\nz\r\n0\r\n\r\n", false, 0, "z"},
        {"identity is not chunked", ok + "Transfer-Encoding: identity\r\n\r\n1\r\n", true, 0,
         "1\r\n"},
        {"garbage Content-Length reads until close", ok + "Content-Length: 12x\r\n\r\nabc", true, 0,
         "abc"},
        {"404", "HTTP/1.1 404 Not Found\r\n\r\n", false, 3, ""},
        {"no status line", "Server: x\r\n\r\nbody", true, 4, ""},
        {"garbage", "\x01\x02 garbage\r\n\r\n", true, 4, ""},
        {"closed inside the headers", ok + "Content-Le", true, 4, ""},
        {"closed before the length", ok + "Content-Length: 9\r\n\r\nabc", true, 4, ""},
        {"closed inside a chunk", ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nab", true, 4, ""},
        {"closed before the last chunk", ok + "Transfer-Encoding: chunked\r\n\r\n1\r\na\r\n", true,
         4, ""},
        {"chunk size unreadable", ok + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", false, 4, ""},
        {"chunk size with garbage after", ok + "Transfer-Encoding: chunked\r\n\r\n5q\r\n", false, 4,
         ""},
        {"chunk not followed by CR LF", ok + "Transfer-Encoding: chunked\r\n\r\n1\r\naXY", false, 4,
         ""},
        {"chunk size beyond the cap", ok + "Transfer-Encoding: chunked\r\n\r\n3E9\r\n", false, 4,
         ""},
        {"chunk size overflowing 64 bits",
         ok + "Transfer-Encoding: chunked\r\n\r\n10000000000000000000001\r\n", false, 4, ""},
        {"chunks together beyond the cap",
         ok + "Transfer-Encoding: chunked\r\n\r\n3E8\r\n" + std::string(1000, 'a') + "\r\n1\r\n",
         false, 4, ""},
        {"length beyond the cap", ok + "Content-Length: 1001\r\n\r\n", false, 4, ""},
        {"length overflowing", ok + "Content-Length: 99999999999999999999999\r\n\r\n", false, 4,
         ""},
        {"body until close beyond the cap", ok + "\r\n" + std::string(1001, 'b'), false, 4, ""},
        {"header line beyond its bound", ok + "X: " + std::string(9000, 'h') + "\r\n\r\n", false, 4,
         ""},
        {"header block beyond its bound",
         ok +
             [] {
                 // Builds 100 header lines of about 1009 bytes each, roughly 100 KB in all,
                 // followed by the empty line.
                 std::string s;
                 for (int i = 0; i < 100; ++i)
                     s += "X-Pad: " + std::string(1000, 'p') + "\r\n";
                 return s;
             }() +
             "\r\n",
         false, 4, ""},
        {"endless chunk-size line",
         ok + "Transfer-Encoding: chunked\r\n\r\n" + std::string(2000, '0'), false, 4, ""},
    };
    for (const ParseCase& c : cases) {
        // Piece sizes of 1, 7 and 256 bytes cut the answer at many different points. The 1 MiB
        // piece delivers it in a single Feed.
        for (size_t step : {size_t{1}, size_t{7}, size_t{256}, size_t{1} << 20}) {
            HTTPResponseParser p = Parse(c.response, c.close, step);
            EXPECT_EQ(p.GetResult(), c.result) << c.name << " in pieces of " << step;
            // Content is compared only for successful answers.
            if (c.result == 0) {
                EXPECT_EQ(p.GetContent(), c.content) << c.name;
            }
        }
    }
}

// --- demos ----------------------------------------------------------------

class DemoApp : public apptest::TestApp {
  public:
    // Runs on a platform that does nothing, and exposes the protected demo flags so the test can
    // switch recording and playback.
    DemoApp() : TestApp(std::make_unique<NullPlatform>()) {}
    using VellAppBase::playingDemo;
    using VellAppBase::recordingDemo;
};

TEST(HTTPTransferDemo, ARecordedOutcomeIsReplayedWithoutAConnection) {
    std::vector<uint8_t> stream;
    int idA = 0, idB = 0;
    {
        DemoApp app;
        app.recordingDemo = true;
        // Restarting the id counter before both recording and replay gives the two transfers the
        // same ids each time, which is how replay matches the records to them.
        HTTPTransfer::ResetTransferIdCounter();
        LoopbackServer sa(Answer("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nfirst"));
        LoopbackServer sb(Answer("HTTP/1.1 404 Not Found\r\n\r\n"));
        HTTPTransfer a, b;
        a.SendRequest(sa.Url(), kGet);
        a.WaitFinish();
        b.SendRequest(sb.Url(), kGet);
        b.WaitFinish();
        idA = a.GetTransferId();
        idB = b.GetTransferId();
        EXPECT_EQ(a.GetResultState(), 0);
        EXPECT_EQ(b.GetResultState(), 3);
        // Copies the recorded bytes out before the app goes out of scope.
        stream.assign(app.demo.buffer.GetDataPtr(),
                      app.demo.buffer.GetDataPtr() + app.demo.buffer.GetDataLen());
        app.recordingDemo = false; // the stream is all the test needs: no file on the way out
    }
    ASSERT_FALSE(stream.empty());

    DemoApp app;
    app.playingDemo = true;
    // The replay reads from the recorded stream instead of from any file.
    app.demo.buffer.SetData(stream);
    HTTPTransfer::ResetTransferIdCounter();
    // Nothing listens on this port: a connection would fail with 8.
    std::string nowhere = "127.0.0.1:" + std::to_string(nettest::ClosedPort()) + "/";
    HTTPTransfer a, b;
    a.SendRequest(nowhere, kGet);
    b.SendRequest(nowhere, kGet);
    // Equal ids confirm that the counter reset lines the replaying transfers up with their
    // records.
    ASSERT_EQ(a.GetTransferId(), idA);
    ASSERT_EQ(b.GetTransferId(), idB);
    // b asks first: a's records are ahead and stay for a.
    EXPECT_EQ(b.GetResultState(), HTTPTransfer::RESULT_IN_PROGRESS);
    // a receives its recorded success and body with no connection made.
    a.WaitFinish();
    EXPECT_EQ(a.GetResultState(), HTTPTransfer::RESULT_DONE);
    EXPECT_EQ(a.GetContent(), "first");
    b.WaitFinish();
    // b then receives its recorded 404, which the failed connection above could never have
    // produced.
    EXPECT_EQ(b.GetResultState(), HTTPTransfer::RESULT_NOT_FOUND);
    EXPECT_FALSE(a.IsBusy());
    EXPECT_FALSE(b.IsBusy());
}

} // namespace
} // namespace Vell
