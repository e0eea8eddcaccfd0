// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qmx/edges/qmxsink.h"
#include "platform/qmx/edges/qmxsourceformat.h"
#include "platform/qmx/edges/qmxstrip.h"
#include "tests/edges/live.h"
#include "tests/support/logcollector.h"
#include "tests/support/print.h"
#include "tests/support/stepper.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {
struct FileCase
{
    const char *format;
    const char *coding;
    const char *name;
    bool hasTimecode;
    bool isSoundExact;
};
constexpr FileCase fileCases[] = {
    {"720x576i25", "-c:v prores_ks -flags +ildct -c:a pcm_s24le -timecode 10:00:00:00", "a.mov", true, true},
    {"1280x720p59.94", "-c:v libx264 -preset ultrafast -bf 2 -pix_fmt yuv420p -c:a pcm_s24le", "b.mkv", false,
     true},
    {"720x576i25", "-c:v mpeg2video -q:v 3 -bf 2 -flags +ildct -gop_timecode 10:00:00:00 -c:a mp2 -ac 2",
     "c.ts", true, false},
};

/// Feeds ticks until the source has a picture; the frame of that tick.
QmxSourceFrame firstPicture(QmxSource &source, Ticks &ticks)
{
    QmxSourceFrame frame;
    const bool came = Stepper::waitFor(
        [&] {
            frame = source.take(ticks.next());
            return frame.picture.isValid();
        },
        20000);
    EXPECT_TRUE(came) << source.statusText().toStdString();
    return frame;
}

/// An output that shows the moving pattern, ticked by the machine's own clock on a thread of its own.
class LiveOutput
{
public:
    explicit LiveOutput(const QString &locator)
    {
        QmxEnvironment environment = QmxEnvironment::current();
        environment.clock = std::make_shared<QmxRealClock>();
        _sink = qmxCreateSink(locator, environment);
        _thread = std::jthread([this, environment](const std::stop_token &stop) { run(environment, stop); });
    }
    QByteArray status() const { return _sink->statusText().toUtf8(); }
    QString problem() const { return _sink->problem(); }
    qint64 dropped() const { return _sink->dropped(); }

private:
    void run(const QmxEnvironment &environment, const std::stop_token &stop)
    {
        GeneratedFrames generated(QStringLiteral("720x576i25"), 802, environment, environment.clock->now());
        // A recorder begins in a format of its own, until it has seen what its input has.
        QmxOutputFrame first = generated.next();
        first.desc = QmxSourceFormat::fromText(QStringLiteral("1920x1080p24"));
        _sink->show(first);
        while (!stop.stop_requested()) {
            const QmxOutputFrame &frame = generated.next();
            environment.clock->sleepUntil(frame.tick.deadline);
            _sink->show(frame);
        }
    }

    std::unique_ptr<QmxSink> _sink;
    std::jthread _thread;
};
} // namespace

TEST(FileSource, deliversEveryFrameOnceWithItsSoundAndTimecode)
{
    const TestDir dir;
    constexpr int frames = 45;
    for (const FileCase &c : fileCases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.file(QLatin1String(c.name));
        makeClip(path, QLatin1String(c.format), frames,
                 QString::fromLatin1(c.coding).split(QLatin1Char(' ')));
        const QmxImageDesc desc = QmxSourceFormat::fromText(QLatin1String(c.format));
        for (const bool loop : {false, true}) {
            const QString locator =
                QStringLiteral("file:%1%2").arg(path, loop ? QStringLiteral("?loop=1") : QString());
            const auto source = qmxCreateSource(locator, QmxEnvironment::current());
            Ticks ticks(desc.frameRate());
            QmxSourceFrame frame = firstPicture(*source, ticks);
            for (int i = 0; i < (loop ? 2 * frames + 5 : frames); ++i) {
                SCOPED_TRACE(i);
                const int number = i % frames;
                ASSERT_EQ(QmxStrip::read(frame.picture), quint32(number));
                EXPECT_EQ(frame.state, QmxSourceFormat::state(desc));
                EXPECT_NEAR(frame.audio.samples(), 48000 / desc.frameRate().toDouble(), 1);
                const int mark = QmxStrip::findMark(frame.audio.data(), frame.audio.samples(), 16, 1);
                if (c.isSoundExact) {
                    const bool isMarked = number % QmxStrip::markInterval == 0;
                    const bool atStart = mark >= 0 && mark <= 2, atEnd = mark > frame.audio.samples() - 3;
                    EXPECT_TRUE(isMarked ? atStart : mark == -1 || atEnd) << mark;
                }
                if (c.hasTimecode)
                    EXPECT_EQ(frame.timecode, QmxTimecode(10, 0, 0, 0, 25, 0).advanced(number));
                else
                    EXPECT_FALSE(frame.timecode.isValid());
                // A decoder slower than this loop repeats, but loses nothing.
                ASSERT_TRUE(Stepper::waitFor([&] {
                    const qint64 repeated = frame.repeated;
                    frame = source->take(ticks.next());
                    return frame.repeated == repeated;
                }));
            }
            if (!loop) {
                EXPECT_FALSE(frame.state.isPresent());
                EXPECT_FALSE(frame.picture.isValid());
                EXPECT_NEAR(frame.audio.samples(), 48000 / desc.frameRate().toDouble(), 1);
            }
        }
    }
    expectLog(QStringLiteral("qmxfilesource"), QStringLiteral("No such file"));
    const auto missing = qmxCreateSource(QStringLiteral("file:/nowhere.mov"), QmxEnvironment::current());
    EXPECT_TRUE(
        Stepper::waitFor([&] { return missing->statusText().contains(QLatin1String("has no signal")); }));
}

class LiveSignal : public testing::TestWithParam<const char *>
{};

TEST_P(LiveSignal, locksVanishesAndComesBackInAnotherFormat)
{
    const TestDir dir;
    const QString first = dir.file(QStringLiteral("first.ts")),
                  second = dir.file(QStringLiteral("second.ts"));
    const QStringList coding =
        QStringLiteral("-c:v libx264 -preset ultrafast -g 12 -bf 0 -pix_fmt yuv420p -c:a mp2 -ac 2")
            .split(QLatin1Char(' '));
    constexpr int frames = 100;
    makeClip(first, QStringLiteral("640x480p25"), frames, coding);
    makeClip(second, QStringLiteral("1280x720p50"), frames, coding);
    const QString address =
        QStringLiteral("%1://127.0.0.1:%2").arg(QLatin1String(GetParam())).arg(freePort(SOCK_DGRAM));
    const bool listens = address.startsWith(QLatin1String("srt"));
    allowLog(QStringLiteral("qmxlivesource"));
    LiveInput input(listens ? address + QStringLiteral("?mode=listener") : address);
    EXPECT_FALSE(input.next().state.isPresent());
    EXPECT_NE(input.status().find("waiting for a signal"), std::string::npos) << input.status();
    {
        const Sender sender(first, address);
        ASSERT_TRUE(input.until([](const auto &f) { return f.picture.isValid(); }, 30)) << input.status();
        const QmxImageDesc desc = input.next().state.inputImageDesc();
        EXPECT_EQ(desc, QmxSourceFormat::fromText(QStringLiteral("640x480p25")));
        EXPECT_EQ(input.next().state.recInhibit(), QmxId(2002)); // nobody records this size
        // In order, none twice but what is counted as repeated, none left out but what is counted as skipped.
        // (The first second may still catch up.)
        input.until([n = 0](const auto &) mutable { return ++n == 25; }, 10);
        QmxSourceFrame previous = input.next();
        int marks = 0, unreadable = 0;
        for (int i = 0; i < 100; ++i) {
            const QmxSourceFrame frame = input.next();
            ASSERT_TRUE(frame.picture.isValid()) << input.status();
            const auto before = QmxStrip::read(previous.picture), now = QmxStrip::read(frame.picture);
            const qint64 moved =
                1 - (frame.repeated - previous.repeated) + (frame.skipped - previous.skipped);
            if (before && now)
                EXPECT_EQ((*before + quint32(moved)) % frames, *now % frames);
            else
                ++unreadable;
            EXPECT_EQ(frame.audio.samples(), 1920);
            marks += QmxStrip::findMark(frame.audio.data(), frame.audio.samples(), 16) >= 0;
            previous = frame;
        }
        EXPECT_LE(unreadable, 4);
        EXPECT_GE(marks, 7) << "of about ten";
    }
    // The last picture stays for 300 ms, then image and state go together.
    ASSERT_TRUE(input.until(
        [](const auto &f) {
            EXPECT_EQ(f.picture.isValid(), f.state.isValid());
            return !f.state.isValid();
        },
        5));
    const Sender sender(second, address);
    ASSERT_TRUE(
        input.until([](const auto &f) { return f.picture.isValid() && f.picture.height() == 720; }, 30))
        << input.status();
    EXPECT_EQ(input.next().state,
              QmxSourceFormat::state(QmxSourceFormat::fromText(QStringLiteral("1280x720p50"))));
}

INSTANTIATE_TEST_SUITE_P(Protocols, LiveSignal, testing::Values("udp", "srt", "rtp"),
                         [](const auto &row) { return std::string(row.param); });

class NetworkOutput : public testing::TestWithParam<const char *>
{};
INSTANTIATE_TEST_SUITE_P(Protocols, NetworkOutput, testing::Values("udp", "srt"),
                         [](const auto &row) { return std::string(row.param); });

TEST_P(NetworkOutput, isWhatALiveSourceReceives)
{
    const QString address =
        QStringLiteral("%1://127.0.0.1:%2").arg(QLatin1String(GetParam())).arg(freePort(SOCK_DGRAM));
    const bool listens = address.startsWith(QLatin1String("srt"));
    QmxEnvironment environment = QmxEnvironment::current();
    environment.clock = std::make_shared<QmxRealClock>();
    allowLog(QStringLiteral("qmxlivesource"));
    allowLog(QStringLiteral("qmxmuxsink"));
    LiveInput input(listens ? address + QStringLiteral("?mode=listener") : address);
    const auto sink = qmxCreateSink(address + QStringLiteral("?pkt_size=1316"), environment);
    GeneratedFrames generated(QStringLiteral("720x576i25"), 800, environment);
    quint32 previous = 0;
    int rising = 0;
    ASSERT_TRUE(input.until(
        [&](const QmxSourceFrame &received) {
            sink->show(generated.next());
            const quint32 count = QmxStrip::read(received.picture).value_or(0);
            rising = count > previous ? rising + 1 : rising;
            EXPECT_GE(count == 0 ? previous : count, previous);
            previous = std::max(count, previous);
            return rising == 50;
        },
        30))
        << input.status() << sink->statusText().toStdString();
    EXPECT_EQ(input.next().state, QmxSourceFormat::state(generated.frame.desc));
}

TEST(NetworkCoding, codesAsItsKeysSayAndTakesEveryCallerFromTheFirstOn)
{
    struct Case
    {
        const char *keys;
        const char *codecs;
        double mostBits; ///< a second, of all that is sent
        int streams = 2;
    };
    const Case cases[] = {{"", "h264,aac", 4e6},
                          {"&codec=h264&bitrate=500k&audio=mp2&audio_bitrate=64k", "h264,mp2", 900e3},
                          {"&codec=mpeg2&bitrate=2M&audio=aac", "mpeg2video,aac", 2.8e6},
                          {"&channels=16&audio=mp2&bitrate=500k", "h264,mp2", 3e6, 9}};
    const TestDir dir;
    const QString path = dir.file(QStringLiteral("seen.ts"));
    allowLog(QStringLiteral("qmxmuxsink"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        const QString address = QStringLiteral("srt://127.0.0.1:%1").arg(freePort(SOCK_DGRAM));
        LiveOutput output(address + QStringLiteral("?mode=listener") + QLatin1String(c.keys));
        for (int caller = 0; caller < 2; ++caller) {
            ASSERT_TRUE(
                Stepper::waitFor([&] { return output.status().contains("waiting for a caller"); }, 20000));
            EXPECT_EQ(output.problem(), QString()) << "nobody watches";
            if (caller == 0) {
                EXPECT_EQ(output.dropped(), 0) << "nobody has missed anything";
            }
            const ProgramResult call = runProgram(
                QStringLiteral("ffmpeg"),
                QStringLiteral("-v error -y -i %1 -t 3 -map 0 -c copy %2").arg(address, path).split(' '));
            EXPECT_EQ(call.status, 0) << call.err.constData() << " caller " << caller;
            const ProgramResult probe = runProgram(
                QStringLiteral("ffprobe"), QStringLiteral("-v error -show_streams %1").arg(path).split(' '));
            for (const QByteArray &codec : QByteArray(c.codecs).split(','))
                EXPECT_TRUE(probe.out.contains("codec_name=" + codec + '\n')) << probe.out.constData();
            EXPECT_EQ(probe.out.count("[STREAM]"), c.streams);
            EXPECT_LT(double(readAll(path).size()) * 8 / 3, c.mostBits);
        }
    }
    for (const char *nonsense :
         {"codec=vp9", "bitrate=8", "bitrate=fast", "audio=h264", "bitrte=8M", "channels=3"}) {
        const auto sink = qmxCreateSink(QStringLiteral("udp://127.0.0.1:1?") + QLatin1String(nonsense),
                                        QmxEnvironment::current());
        EXPECT_TRUE(sink->problem().contains(QString::fromLatin1(nonsense).section('=', 0, 0) + ": "))
            << sink->problem().toStdString();
    }
}

TEST(LiveSource, anAddressThatNobodyKnowsSaysWhatIsWrong)
{
    expectLog(QStringLiteral("qmxlivesource"), QStringLiteral("Protocol not found"));
    LiveInput input(QStringLiteral("gopherd://user:secret@nowhere/x?passphrase=secret"));
    EXPECT_TRUE(input.until(
        [&](const auto &) { return input.status().find("Protocol not found") != std::string::npos; }, 10));
    EXPECT_EQ(input.status().find("secret"), std::string::npos);
    EXPECT_FALSE(input.next().state.isPresent());

    expectLog(QStringLiteral("qmxlivesource"), QStringLiteral("Cannot open it"));
    LiveInput camera(QStringLiteral("v4l2:/dev/nothing"));
    EXPECT_TRUE(camera.until(
        [&](const auto &) { return camera.status().find("Cannot open it") != std::string::npos; }, 10));
}
