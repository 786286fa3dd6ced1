// vell-tool http against a server of the test's own on 127.0.0.1.
#include <gtest/gtest.h>

#include "ToolRunner.h"
#include "framework/net/LoopbackServer.h"

namespace {

using Vell::nettest::LoopbackServer;

// The server answers with a fixed 200 response carrying a 5-byte body. The tool prints result 0
// and the body length, and writes the body to --out.
TEST(CmdHttp, APlainGetPrintsResultAndLengthAndWritesTheBody) {
    LoopbackServer server([](LoopbackServer&, int fd, const std::string&) {
        LoopbackServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello");
    });
    std::string out = ToolTest::ScratchDir() + "/body.bin";
    ToolTest::Result r =
        ToolTest::RunTool({"http", "http://" + server.Url("/a/b?c=1"), "--out", out});
    // Join waits for the server to finish before its recorded request is read.
    server.Join();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "result 0\nlength 5\n");
    EXPECT_EQ(ToolTest::ReadAll(out), "hello");
    // The tool builds a GET that keeps the path and query, names the loopback address and port in
    // Host, and asks for Connection: close.
    EXPECT_EQ(server.Request(),
              "GET /a/b?c=1 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) +
                  "\r\nConnection: close\r\n\r\n");
}

TEST(CmdHttp, ARequestFileGoesOutUnchangedAndAFailedResultExitsOne) {
    LoopbackServer server([](LoopbackServer&, int fd, const std::string&) {
        LoopbackServer::SendAll(fd, "HTTP/1.1 404 Not Found\r\n\r\n");
    });
    std::string req = ToolTest::ScratchDir() + "/req.txt";
    const std::string request = "POST /p HTTP/1.1\r\nContent-Length: 2\r\n\r\nhi";
    {
        std::FILE* f = std::fopen(req.c_str(), "wb");
        std::fwrite(request.data(), 1, request.size(), f);
        std::fclose(f);
    }
    ToolTest::Result r = ToolTest::RunTool({"http", server.Url("/"), "--request", req});
    server.Join();
    EXPECT_EQ(r.exitCode, 1);
    // A 404 gives result 3 and exit 1, and the empty body gives length 0.
    EXPECT_EQ(r.out, "result 3\nlength 0\n");
    EXPECT_EQ(server.Request(), request);
}

// A server that never answers ends in a time-out the tool names, instead of
// a tool that waits for ever; a name off this machine is not looked up.
TEST(CmdHttp, ASilentServerTimesOutAndOtherHostsAreNotLookedUp) {
    LoopbackServer server(
        [](LoopbackServer& s, int fd, const std::string&) { s.WaitForClientClose(fd); });
    ToolTest::Result r = ToolTest::RunTool({"http", server.Url("/"), "--read-timeout", "300"});
    server.Join();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "result 10\nlength 0\n");
    EXPECT_NE(r.err.find("timed out"), std::string::npos) << r.err;

    // A host other than the local server gives result 7 and exit 1.
    ToolTest::Result away = ToolTest::RunTool({"http", "http://report.example/"});
    EXPECT_EQ(away.exitCode, 1);
    EXPECT_EQ(away.out, "result 7\nlength 0\n");
    // A read timeout of 0 is refused as a usage error.
    EXPECT_EQ(ToolTest::RunTool({"http", "h/", "--read-timeout", "0"}).exitCode, 2);
}

TEST(CmdHttp, MissingUrlIsAUsageError) {
    EXPECT_EQ(ToolTest::RunTool({"http"}).exitCode, 2);
    EXPECT_EQ(ToolTest::RunTool({"http", "h/", "--out"}).exitCode, 2);
}

} // namespace
