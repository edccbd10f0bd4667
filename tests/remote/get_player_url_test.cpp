#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "config/config_imp.h"
#include "model/downloader_model.h"
#include "tests/profile/profile_test_env.h"

namespace {

// The tag under which the configuration thread logs; logged() looks messages up under it alone.
constexpr const char* kTag = "QVDownloaderModel::_threadGetPlayerUrl";

// The members differ only in url_spare: absent for mnq5, empty for mnq9 and set for mnq14.
// SpareUrlFallsBackToUrl and the mnq14 checks depend on that difference.
const std::string kDocument = R"({
  "mnq5":  {"ver": "0500000001", "vershow": "5.0.0.1", "url": "http://pkg.test/mr5.exe"},
  "mnq9":  {"ver": "0900000009", "vershow": "9.0.0.9", "url": "http://pkg.test/mr9.exe", "url_spare": ""},
  "mnq14": {"ver": "1400000014", "vershow": "14.0.0.14", "url": "http://pkg.test/mr14.exe",
            "url_spare": "http://spare.test/mr14.exe"}
})";

class GetPlayerUrlTest : public profile_test::ServiceTest {
  protected:
    void SetUp() override {
        ServiceTest::SetUp();
        putData("orvelleex", kDocument);
        // An OpenID too short for a properties request keeps these tests to the configuration.
        model.openId = "12";
    }

    // Runs the configuration thread to its end.
    void fetch() {
        // stop with kInfinite waits for the thread to end, so the checks after fetch see its final
        // fields.
        model.startGetPlayerUrl();
        model.configThread.stop(WorkerThread::kInfinite);
    }

    bool logged(const std::string& message) const { return log->has(kTag, message); }

    QVDownloaderModel model;
};

// With the default edition the thread reads mnq14, and it also fills mirelo5Config from mnq5. One
// request on the platform route is enough, with no "error 1".
TEST_F(GetPlayerUrlTest, PlatformRouteFetchesTheDocument) {
    fetch();
    EXPECT_EQ(model.playerConfig.ver, "1400000014");
    EXPECT_EQ(model.playerConfig.vershow, "14.0.0.14");
    EXPECT_EQ(model.playerConfig.url_spare, "http://spare.test/mr14.exe");
    EXPECT_EQ(model.mirelo5Config.url, "http://pkg.test/mr5.exe");
    EXPECT_EQ(requestCount("/mr/orvelleex"), 1);
    EXPECT_TRUE(logged("start get config"));
    EXPECT_FALSE(logged("error 1"));
    EXPECT_TRUE(logged("get config end"));
    EXPECT_TRUE(
        logged("version:1400000014 url:http://pkg.test/mr14.exe spareurl:http://spare.test/mr14.exe"));
}

// Each case's fault has "times": 1, so only the first request fails. libcurl's second request then
// gets the clean document, and ver is filled.
TEST_F(GetPlayerUrlTest, LibcurlFetchesTheDocumentWhenThePlatformRouteFails) {
    // A 200 answer, even of garbage, is the platform route's success; these are its failures.
    for (const char* firstFault : {R"("status": 503)", R"("redirect": "ftp://127.0.0.1/x")"}) {
        SCOPED_TRACE(firstFault);
        QVDownloaderModel fresh;
        fresh.openId = "12";
        fault(std::string(R"({"path": "/mr/orvelleex", "times": 1, )") + firstFault + "}");
        fresh.startGetPlayerUrl();
        fresh.configThread.stop(WorkerThread::kInfinite);
        EXPECT_EQ(fresh.playerConfig.ver, "1400000014");
    }
    // "error 1" marks the platform route's failure. The absence of "error 2" shows libcurl
    // succeeded both times.
    EXPECT_TRUE(logged("error 1"));
    EXPECT_FALSE(logged("error 2"));
    // Two cases, each with one failed platform request and one libcurl request, gives 4.
    EXPECT_EQ(requestCount("/mr/orvelleex"), 4);
}

TEST_F(GetPlayerUrlTest, AnUnusableDocumentLeavesEveryFieldEmpty) {
    // A status page, bytes that are no JSON and a redirect loop, then a document over the size cap.
    const std::string cases[] = {
        R"({"path": "/mr/orvelleex", "status": 500})",
        R"({"path": "/mr/orvelleex", "garbage": true})",
        R"({"path": "/mr/orvelleex", "redirect": "/mr/orvelleex"})",
    };
    // These faults have no "times", so both routes fail. That yields "error 1" and "error 2" with
    // every field empty. clearFaults then readies the route for the next case.
    for (const auto& json : cases) {
        SCOPED_TRACE(json);
        fault(json);
        QVDownloaderModel fresh;
        fresh.openId = "12";
        fresh.startGetPlayerUrl();
        fresh.configThread.stop(WorkerThread::kInfinite);
        EXPECT_TRUE(fresh.playerConfig.ver.empty());
        EXPECT_TRUE(fresh.playerConfig.url.empty());
        EXPECT_TRUE(fresh.playerConfig.url_spare.empty());
        EXPECT_TRUE(fresh.mirelo5Config.url.empty());
        service->clearFaults();
    }
    EXPECT_TRUE(logged("error 1"));
    EXPECT_TRUE(logged("error 2"));
    // The result line with all three fields empty.
    EXPECT_TRUE(logged("version: url: spareurl:"));

    // With no fault set, the 2 MiB padding alone makes an otherwise valid document unusable. The
    // fixture's model is used here.
    putData("orvelleex", R"({"mnq14": {"ver": "1", "pad": ")" + std::string(2 * 1024 * 1024, 'p') + "\"}}");
    fetch();
    EXPECT_TRUE(model.playerConfig.ver.empty());
}

// The override file wins over the network: nothing is requested. Because it has no url_spare,
// url_spare takes its url.
TEST_F(GetPlayerUrlTest, OverrideFileIsReadAndNothingIsRequested) {
    std::ofstream(overrideFile(), std::ios::binary)
        << R"({"mnq14": {"ver": "local", "url": "http://local.test/p.exe"}})";
    fetch();
    EXPECT_TRUE(logged("read orvelleex from cache"));
    EXPECT_EQ(model.playerConfig.ver, "local");
    EXPECT_EQ(model.playerConfig.url_spare, "http://local.test/p.exe");
    EXPECT_EQ(requestCount("/mr/orvelleex"), 0);
}

// mnq5 lacks url_spare and mnq9 has an empty one; in both cases url_spare ends up equal to url.
TEST_F(GetPlayerUrlTest, SpareUrlFallsBackToUrl) {
    ConfigImp::instance().setEditionType(kMirelo5);
    fetch();
    EXPECT_EQ(model.playerConfig.ver, "0500000001");
    EXPECT_EQ(model.playerConfig.url_spare, "http://pkg.test/mr5.exe");

    ConfigImp::instance().setEditionType(kMirelo9);
    QVDownloaderModel emptySpare;
    emptySpare.startGetPlayerUrl();
    emptySpare.configThread.stop(WorkerThread::kInfinite);
    EXPECT_EQ(emptySpare.playerConfig.url_spare, "http://pkg.test/mr9.exe");
}

TEST_F(GetPlayerUrlTest, Windows7WorkstationGetsTheBuiltInPackageAndServer2008R2TheDocument) {
    ConfigImp::instance().setEditionType(kMirelo9);
    pretendVersion61(true);
    fetch();
    EXPECT_EQ(model.playerConfig.ver, "0900020302");
    EXPECT_EQ(model.playerConfig.vershow, "9.2.3.2");
    EXPECT_EQ(model.playerConfig.url, service->baseUrl() + "/download/orvelle9/mrinst_9.2.3.2.exe");

    pretendVersion61(false);
    QVDownloaderModel server;
    server.startGetPlayerUrl();
    server.configThread.stop(WorkerThread::kInfinite);
    EXPECT_EQ(server.playerConfig.ver, "0900000009");
}

// A url already in playerConfig makes startGetPlayerUrl return without starting the thread, so no
// request is made.
TEST_F(GetPlayerUrlTest, StartDoesNothingOnceTheUrlIsKnown) {
    model.playerConfig.url = "http://known.test/p.exe";
    model.startGetPlayerUrl();
    EXPECT_FALSE(model.configThread.isStarted());
    EXPECT_EQ(requestCount("/mr/orvelleex"), 0);
}

// A published profile that already lists an app skips the properties lookup. An empty one triggers
// exactly one request and takes its packageName. With gameFlag "1" and a gameId, the custom-game
// route is asked instead, so the properties count stays at 1.
TEST_F(GetPlayerUrlTest, ProfileLookupFollowsOnlyForAnEmptyApplicationList) {
    putData("properties/123.json", R"({"data": {"packageName": "com.example.game"}})");
    model.openId = "123";
    AppProfile withApp;
    withApp.apps.push_back(AppInfo{});
    model.publishProfile(withApp);
    fetch();
    EXPECT_EQ(requestCount("/mnq/properties"), 0);

    QVDownloaderModel empty;
    empty.openId = "123";
    empty.startGetPlayerUrl();
    empty.configThread.stop(WorkerThread::kInfinite);
    EXPECT_EQ(requestCount("/mnq/properties"), 1);
    ASSERT_EQ(empty.profile().apps.size(), 1u);
    EXPECT_EQ(empty.profile().apps[0].packageName, "com.example.game");

    putData("custom-game/42.json", R"({"data": {"gameName": "Game 42"}})");
    QVDownloaderModel byGame;
    byGame.openId = "123";
    byGame.gameId = "42";
    byGame.gameFlag = "1";
    byGame.startGetPlayerUrl();
    byGame.configThread.stop(WorkerThread::kInfinite);
    EXPECT_EQ(requestCount("/mnq/properties"), 1);
    EXPECT_EQ(requestCount("/mnq/custom-game"), 1);
    EXPECT_EQ(byGame.profile().desktopGameName, "Game 42");
}

// Which route hangs, how the model must be set to reach it, and the log line that proves the
// thread moved past it.
struct SilentRoute {
    const char* path;
    const char* gameFlag;  // "1" takes the game-profile post after the document
    const char* tag;       // where the thread's line after the silent transfer is logged
    const char* lastLine;
};

// Against a server that accepts and then says nothing, shutdown still ends the configuration thread
// within its wait: the blocked transfer is cancelled and no fallback starts after it.
TEST_F(GetPlayerUrlTest, ShutdownEndsTheThreadBlockedOnASilentServer) {
    // Silent points in thread order: the document, the game-profile post, then the icon download
    // that the game profile names.
    const SilentRoute routes[] = {
        {"/mr/orvelleex", "", kTag, "version: url: spareurl:"},
        {"/mnq/custom-game", "1", "QVDownloaderModel::_getAppInfoByGameID", "ret:"},
        {"/silent.png", "1", "QVDownloaderModel::_getAppInfoByGameID", "download url: name:"},
    };
    // The icon URL points back at the service, so the third case's hang applies to that download.
    putData("custom-game/42.json", R"({"data": {"icon": ")" + url("/silent.png") + R"(", "gameName": "G"}})");
    for (const SilentRoute& route : routes) {
        SCOPED_TRACE(route.path);
        ASSERT_TRUE(service->clearFaults());
        fault(std::string(R"({"path": ")") + route.path + R"(", "hang": true})");
        // Arrivals are counted before the model starts, so waitForArrival waits for this model's
        // request and not an earlier route's.
        const std::size_t before = service->arrivals(route.path);
        QVDownloaderModel fresh;
        fresh.gameFlag = route.gameFlag;
        fresh.gameId = "42";
        fresh.startGetPlayerUrl();
        // The thread waits on the silent route when shutdown comes.
        ASSERT_TRUE(service->waitForArrival(route.path, std::chrono::seconds(20), before));
        fresh.clear();
        // The thread got past the silent transfer while clear waited for it, without a fallback.
        EXPECT_TRUE(log->has(route.tag, route.lastLine));
        EXPECT_TRUE(log->has("QVDownloaderModel::clear", "clear end"));
        EXPECT_FALSE(logged("error 1"));
        // Clearing the capture makes the next route's checks see only its own lines.
        log->clear();
    }
}

}  // namespace
