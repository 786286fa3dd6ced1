// vell-tool http against a server of the test's own on 127.0.0.1.
#include <gtest/gtest.h>

#include "ToolRunner.h"
#include "framework/net/LoopbackServer.h"

namespace {

using Vell::nettest::LoopbackServer;

TEST(CmdHttp, APlainGetPrintsResultAndLengthAndWritesTheBody) {
    LoopbackServer server([](LoopbackServer&, int fd, const std::string&) {
        LoopbackServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello");
    });
    std::string out = ToolTest::ScratchDir() + "/body.bin";
    ToolTest::Result r =
        ToolTest::RunTool({"http", "http://" + server.Url("/a/b?c=1"), "--out", out});
    server.Join();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "result 0\nlength 5\n");
    EXPECT_EQ(ToolTest::ReadAll(out), "hello");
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
    EXPECT_EQ(r.out, "result 3\nlength 0\n");
    EXPECT_EQ(server.Request(), request);
}

TEST(CmdHttp, MissingUrlIsAUsageError) {
    EXPECT_EQ(ToolTest::RunTool({"http"}).exitCode, 2);
    EXPECT_EQ(ToolTest::RunTool({"http", "h/", "--out"}).exitCode, 2);
}

} // namespace
