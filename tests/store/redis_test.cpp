// SPDX-License-Identifier: GPL-3.0-or-later
// What happens to a store on a server when the server dies, forgets or refuses.
#include "platform/qmx/core/qmxplaces.h"
#include "platform/store/redisbackend.h"
#include "platform/store/redisfleet.h"
#include "tests/store/redisserver.h"
#include "tests/store/storetesting.h"
#include "tests/support/logcollector.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

class RedisStore : public testing::Test
{
protected:
    RedisBackend backend(const std::string &passwordFile = "/nowhere") const
    {
        std::string path;
        EXPECT_NE(findStoreBackend(uri, path), nullptr);
        const StoreContext context{
            path, "tester", QmxEnvironment::current(), {}, std::make_shared<std::atomic<bool>>(false)};
        return RedisBackend(context, *RedisAddress::parse(path), passwordFile);
    }

    RedisServer server;
    const std::string uri = server.uri();
};

TEST_F(RedisStore, serverKilledUnderLoadLosesNothingAndTellsNothingTwice)
{
    constexpr unsigned rounds = 8;
    constexpr unsigned perRound = 150;
    allowLog("storestate");
    const auto writer = openStore(uri, "", true);
    const auto reader = openStore(uri, "operator", true);
    RecordingListener listener;
    reader->addListener(&listener);
    Stepper::deliver();
    std::vector<std::string> expected;
    for (unsigned round = 0; round < rounds; ++round) {
        for (unsigned i = 0; i < perRound; ++i) {
            expected.push_back(std::to_string(expected.size() + 1));
            ASSERT_TRUE(writer->setUInt(eParam_GoToClipIndex, static_cast<unsigned>(expected.size())));
        }
        // In the middle of the round's writes, each time at another place.
        const std::size_t heard = round * perRound + 1 + round * 9;
        ASSERT_TRUE(
            Stepper::waitFor([&] { return listener.values(eParam_GoToClipIndex).size() >= heard; }, 20000));
        server.kill();
        server.start();
    }
    EXPECT_TRUE(Stepper::waitFor(
        [&] { return listener.values(eParam_GoToClipIndex).size() >= expected.size(); }, 20000));
    EXPECT_TRUE(Stepper::waitFor([&] { return writer->pendingWrites() == 0; }, 20000));
    EXPECT_EQ(listener.values(eParam_GoToClipIndex), expected);
}

TEST_F(RedisStore, aNameBelongsToOneRecorder)
{
    allowLog("redisrepair");
    allowLog("storestate");
    const auto writeAs = [this](const QString &locks, bool isRecorder) {
        QmxEnvironment environment = QmxEnvironment::current();
        const QmxEnvironment before = environment;
        auto places = std::make_shared<QmxPlaces>();
        places->locks = locks;
        environment.places = places;
        QmxEnvironment::setCurrent(environment);
        std::string path;
        findStoreBackend(uri, path);
        StoreContext context{path, "tester", environment, {}, std::make_shared<std::atomic<bool>>(false)};
        context.isRecorder = isRecorder;
        RedisBackend backend(context, *RedisAddress::parse(path), "/nowhere");
        std::vector<quint64> versions;
        backend.prepare(false);
        static int value = 0;
        const StoreResult result =
            backend.write({{eParam_ReelNumber, StoreValue::fromString(std::to_string(++value))}}, versions);
        QmxEnvironment::setCurrent(before);
        return result;
    };
    const TestDir one;
    const TestDir other;
    EXPECT_TRUE(writeAs(one.path(), true).isDone());
    const StoreResult refused = writeAs(other.path(), true);
    EXPECT_EQ(refused.code, StoreResult::Unreachable);
    EXPECT_NE(refused.text.find("at 127.0.0.1, and this is "), std::string::npos) << refused.text;
    EXPECT_TRUE(writeAs(other.path(), false).isDone()) << "who only operates it may be anywhere";
    EXPECT_TRUE(writeAs(one.path(), true).isDone());
    RedisFleet fleet(*RedisAddress::parse(uri.substr(uri.find(':') + 1)), "/nowhere");
    EXPECT_EQ(fleet.rename("one", "two").code, StoreResult::ReadOnly) << "in use";
    server.command({"DEL", "xp:{one}:machine"}); // it has been silent for long
    EXPECT_TRUE(fleet.rename("one", "two").isDone());
    EXPECT_TRUE(writeAs(one.path(), true).isDone());
    server.command({"DEL", "xp:{one}:machine"});
    EXPECT_EQ(fleet.rename("one", "two").code, StoreResult::ReadOnly) << "there already";
    std::vector<RedisFleet::Member> members;
    ASSERT_TRUE(fleet.list(members).isDone());
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[1].name, "two");
    EXPECT_EQ(members[1].machine, "");
    EXPECT_TRUE(fleet.remove("two").isDone());
    EXPECT_EQ(server.command({"KEYS", "xp:{two}:*"}).trimmed(), QString());
}

TEST_F(RedisStore, lostServerIsToldAndWhatIsKnownIsAnswered)
{
    expectLog("storestate", "cannot be reached");
    allowLog("storestate");
    const auto direct = openStore(uri);
    const auto daemon = openStore(uri, "", true);
    ASSERT_TRUE(direct->setString(eParam_ReelNumber, "7"));
    ASSERT_TRUE(Stepper::waitFor([&] { return textOf(*daemon, eParam_ReelNumber) == "7"; }));
    server.kill();
    EXPECT_FALSE(direct->setString(eParam_ReelNumber, "8"));
    EXPECT_NE(direct->lastError().find("cannot be reached"), std::string::npos) << direct->lastError();
    std::string value;
    EXPECT_FALSE(direct->getString(eParam_ReelNumber, value));
    EXPECT_EQ(value, "7");
    EXPECT_NE(direct->lastError().find("It answered last on 20"), std::string::npos) << direct->lastError();
    EXPECT_TRUE(Stepper::waitFor([&] { return !daemon->storeState().empty(); }));
    EXPECT_EQ(textOf(*daemon, eParam_ReelNumber), "7");
    EXPECT_TRUE(daemon->setString(eParam_ReelNumber, "9")); // queued
    server.start();
    EXPECT_TRUE(Stepper::waitFor([&] { return textOf(*direct, eParam_ReelNumber) == "9"; }, 20000));
    EXPECT_TRUE(Stepper::waitFor([&] { return daemon->storeState().empty(); }, 20000));
}

TEST_F(RedisStore, serverThatForgetsGetsBackWhatIsKnown)
{
    expectLog("redisrepair", "has been restored: its server had lost the newest changes");
    expectLog("redisrepair", "has been restored: its server had lost it");
    allowLog("storestate");
    const auto daemon = openStore(uri, "", true);
    const auto other = openStore(uri, "operator", true);
    RecordingListener listener;
    other->addListener(&listener);
    Stepper::deliver();
    const auto write = [&](const std::string &reel) {
        Stepper::runMs(10); // what is restored is told apart by its time
        ASSERT_TRUE(daemon->setString(eParam_ReelNumber, reel));
        ASSERT_TRUE(listener.waitForLast(eParam_ReelNumber, reel));
    };
    write("1");
    // A copy that has not got the newest changes takes over.
    const QString logs = server.directory() + "/appendonlydir";
    const QString old = server.directory() + "/old";
    ASSERT_EQ(runProgram("cp", {"-a", logs, old}).status, 0);
    write("2");
    ASSERT_TRUE(daemon->setUInt(eParam_LoopPlayback, 1));
    ASSERT_TRUE(listener.waitForLast(eParam_LoopPlayback, "1"));
    server.kill();
    ASSERT_TRUE(QDir(logs).removeRecursively() && QDir().rename(old, logs));
    server.start();
    const auto outsider = openStore(uri, "outsider");
    const auto isBack = [&] {
        return textOf(*outsider, eParam_ReelNumber) == "2" && numberOf(*outsider, eParam_LoopPlayback) == 1 &&
               isToldRestored(*outsider);
    };
    EXPECT_TRUE(Stepper::waitFor(isBack, 20000));

    // Somebody empties the server.
    server.command({"FLUSHALL"});
    EXPECT_TRUE(Stepper::waitFor(isBack, 20000));
    write("3"); // and changes are heard as before
    EXPECT_EQ(textOf(*outsider, eParam_ReelNumber), "3");
}

TEST_F(RedisStore, serverThatTookOverIsFoundAndACopyIsToldFromIt)
{
    expectLog("storestate", "the address is that of a copy");
    allowLog("storestate");
    RedisServer other;
    const RedisServer sentinel(server);
    other.command({"REPLICAOF", "127.0.0.1", server.port()});
    const auto daemon = openStore(sentinel.uri(), "", true);
    ASSERT_TRUE(daemon->setString(eParam_ReelNumber, "1"));
    ASSERT_TRUE(Stepper::waitFor([&] { return daemon->pendingWrites() == 0; }, 20000));
    ASSERT_TRUE(Stepper::waitFor([&] { return other.command({"HLEN", "xp:{one}:param"}) == "1"; }, 20000));
    const auto copy = openStore(other.uri());
    EXPECT_EQ(textOf(*copy, eParam_ReelNumber), "1"); // read it may
    EXPECT_FALSE(copy->setString(eParam_ReelNumber, "2"));
    EXPECT_NE(copy->lastError().find("that of a copy"), std::string::npos) << copy->lastError();

    other.command({"REPLICAOF", "NO", "ONE"});
    server.command({"REPLICAOF", "127.0.0.1", other.port()});
    sentinel.command({"SENTINEL", "REMOVE", "master"});
    sentinel.command({"SENTINEL", "MONITOR", "master", "127.0.0.1", other.port(), "1"});
    ASSERT_TRUE(daemon->setString(eParam_ReelNumber, "3")); // to the old one first, which refuses
    EXPECT_TRUE(Stepper::waitFor([&] { return textOf(*copy, eParam_ReelNumber) == "3"; }, 20000));
}

TEST_F(RedisStore, fullServerIsReadAndToldFrom)
{
    allowLog("storestate");
    const auto config = openStore(uri);
    ASSERT_TRUE(config->setString(eParam_ReelNumber, "1"));
    server.command({"CONFIG", "SET", "maxmemory", "1"});
    EXPECT_FALSE(config->setString(eParam_ReelNumber, "2"));
    EXPECT_NE(config->lastError().find("raise its maxmemory"), std::string::npos) << config->lastError();
    EXPECT_EQ(textOf(*config, eParam_ReelNumber), "1");
    server.command({"CONFIG", "SET", "maxmemory", "0"});
    EXPECT_TRUE(config->setString(eParam_ReelNumber, "3")) << config->lastError();
}

TEST_F(RedisStore, cursorBeforeTheLogIsToldToReload)
{
    const auto config = openStore(uri);
    RedisBackend reader = backend();
    StoreImage image;
    StoreCursor cursor;
    std::vector<StoreChange> changes;
    bool reload = false;
    ASSERT_TRUE(reader.snapshot(image, cursor).isDone());
    for (unsigned i = 1; i <= 10; ++i)
        ASSERT_TRUE(config->setUInt(eParam_GoToClipIndex, i));
    ASSERT_TRUE(reader.changes(cursor, 4, changes, reload).isDone());
    EXPECT_FALSE(reload);
    ASSERT_EQ(changes.size(), 4U);
    EXPECT_EQ(changes.back().stored.value.number, 4U);
    // Exactly up to the cursor: nothing is missing. One more: something is.
    cursor.version = changes.back().stored.version;
    server.command({"XTRIM", "xp:{one}:log", "MAXLEN", "6"});
    ASSERT_TRUE(reader.changes(cursor, 100, changes, reload).isDone());
    EXPECT_FALSE(reload);
    EXPECT_EQ(changes.size(), 6U);
    server.command({"XTRIM", "xp:{one}:log", "MAXLEN", "5"});
    ASSERT_TRUE(reader.changes(cursor, 100, changes, reload).isDone());
    EXPECT_TRUE(reload && changes.empty());
}

TEST_F(RedisStore, passwordComesFromAFileAndRefusalsAreSentences)
{
    const TestDir dir;
    const QString file = dir.file("password");
    server.command({"CONFIG", "SET", "requirepass", "open sesame"});
    std::vector<quint64> versions;
    const std::vector<StoreWrite> writes{{eParam_ReelNumber, StoreValue::fromString("5")}};
    const auto attempt = [&] { return backend(file.toStdString()).prepare(false); };
    EXPECT_NE(attempt().text.find("write the server's password into the file " + file.toStdString()),
              std::string::npos)
        << attempt().text;
    writeAll(file, "wrong\n");
    EXPECT_NE(attempt().text.find("correct the password"), std::string::npos) << attempt().text;
    writeAll(file, "open sesame\n");
    RedisBackend open = backend(file.toStdString());
    EXPECT_TRUE(open.prepare(false).isDone());
    EXPECT_TRUE(open.write(writes, versions).isDone());

    for (const char *wrong :
         {"redis:", "redis://", "redis://host", "redis://host/", "redis://:1/r", "redis://host:0/r",
          "redis://host:x/r", "redis://host/a/b", "redis://user:secret@host/r", "redis://:secret@host/r",
          "redis://[::1/r", "redis-sentinel://host/r", "redis-sentinel://a,/m/r"}) {
        std::string path;
        EXPECT_EQ(findStoreBackend(wrong, path), nullptr) << wrong;
    }
    EXPECT_EQ(RedisAddress::parse("//[::1]:7/r")->text(), "redis://[::1]:7/r");
    EXPECT_EQ(RedisAddress::parseSentinels("//a,b:7/m/r")->text(), "redis-sentinel://a:26379,b:7/m/r");
}

} // namespace
