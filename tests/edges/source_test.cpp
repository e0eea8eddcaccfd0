// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qmx/edges/qmxsink.h"
#include "platform/qmx/edges/qmxsourceformat.h"
#include "platform/qmx/edges/qmxstrip.h"
#include "tests/edges/pictures.h"
#include "tests/support/logcollector.h"
#include "tests/support/print.h"
#include "tests/support/stepper.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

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

int freeUdpPort()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&address), length), 0);
    getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

/// The ffmpeg program sending a clip over and over at its own speed, until it is killed.
class Sender
{
public:
    Sender(const QString &clip, const QString &address)
    {
        const bool isRtp = address.startsWith(QLatin1String("rtp"));
        _process.start(QStringLiteral("ffmpeg"),
                       QStringLiteral("-v error -re -stream_loop -1 -i %1 -c copy -f %2 %3?pkt_size=1316")
                           .arg(clip, QLatin1String(isRtp ? "rtp_mpegts" : "mpegts"), address)
                           .split(QLatin1Char(' ')));
    }
    ~Sender()
    {
        _process.kill();
        _process.waitForFinished();
    }

private:
    ChildProcess _process;
};

/// A source ticked by the machine's own clock.
class LiveInput
{
public:
    explicit LiveInput(const QString &locator)
        : _clock(std::make_shared<QmxRealClock>()), _ticks(QmxVideoRate(25), _clock->now())
    {
        QmxEnvironment environment = QmxEnvironment::current();
        environment.clock = _clock;
        _source = qmxCreateSource(locator, environment);
    }
    const QmxSourceFrame &next()
    {
        const QmxTick tick = _ticks.next();
        _clock->sleepUntil(tick.deadline);
        _frame = _source->take(tick);
        return _frame;
    }
    /// Ticks until it holds, at most `seconds`.
    bool until(const std::function<bool(const QmxSourceFrame &)> &predicate, int seconds)
    {
        for (int i = 0; i < seconds * 60; ++i)
            if (predicate(next())) return true;
        return false;
    }
    void setRate(const QmxVideoRate &rate) { _ticks.setRate(rate); }
    std::string status() const { return _source->statusText().toStdString(); }

private:
    std::shared_ptr<QmxClock> _clock;
    Ticks _ticks;
    std::unique_ptr<QmxSource> _source;
    QmxSourceFrame _frame;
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
                const int mark = QmxStrip::findMark(frame.audio.data(), frame.audio.samples(), 8, 1);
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
        QStringLiteral("%1://127.0.0.1:%2").arg(QLatin1String(GetParam())).arg(freeUdpPort());
    const bool listens = address.startsWith(QLatin1String("srt"));
    allowLog(QStringLiteral("qmxlivesource"));
    LiveInput input(listens ? address + QStringLiteral("?mode=listener") : address);
    EXPECT_FALSE(input.next().state.isPresent());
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
            marks += QmxStrip::findMark(frame.audio.data(), frame.audio.samples(), 8) >= 0;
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
        QStringLiteral("%1://127.0.0.1:%2").arg(QLatin1String(GetParam())).arg(freeUdpPort());
    const bool listens = address.startsWith(QLatin1String("srt"));
    QmxEnvironment environment = QmxEnvironment::current();
    environment.clock = std::make_shared<QmxRealClock>();
    allowLog(QStringLiteral("qmxlivesource"));
    allowLog(QStringLiteral("qmxmuxsink"));
    LiveInput input(listens ? address + QStringLiteral("?mode=listener") : address);
    const auto sink = qmxCreateSink(address + QStringLiteral("?pkt_size=1316"), environment);
    QmxOutputFrame frame;
    frame.desc = QmxSourceFormat::fromText(QStringLiteral("720x576i25"));
    const auto generator = qmxCreateInternalGenerator(frame.desc, QmxId(800), QmxId(900), environment);
    Ticks ticks(QmxVideoRate(25));
    quint32 previous = 0;
    int rising = 0;
    ASSERT_TRUE(input.until(
        [&](const QmxSourceFrame &received) {
            frame.tick = ticks.next();
            const QmxSourceFrame made = generator->take(frame.tick);
            frame.picture = made.picture;
            frame.audio = made.audio;
            sink->show(frame);
            const quint32 count = QmxStrip::read(received.picture).value_or(0);
            rising = count > previous ? rising + 1 : rising;
            EXPECT_GE(count == 0 ? previous : count, previous);
            previous = std::max(count, previous);
            return rising == 50;
        },
        30))
        << input.status() << sink->statusText().toStdString();
    EXPECT_EQ(input.next().state, QmxSourceFormat::state(frame.desc));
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
