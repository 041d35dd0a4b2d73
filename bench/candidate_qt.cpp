// Plays a video through Qt Multimedia, as a player built on it would: a
// QMediaPlayer with its sound on the default output and its pictures into a
// QVideoSink, each picture mapped so that its planes could go up as
// textures; the video loops. Prints the pictures that reached the sink per
// second over the seconds asked for, counted from the first, and how far
// the pictures were behind the player's position (its clock). The backend
// is Qt's choice, or QT_MEDIA_BACKEND's (gstreamer, ffmpeg). One of the
// players the video benchmark measures beside the viewer's own.
//
//   candidate_qt VIDEO SECONDS
#include <QAudioOutput>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: candidate_qt VIDEO SECONDS\n");
        return 2;
    }
    const double seconds = QString::fromLocal8Bit(argv[2]).toDouble();
    QMediaPlayer player;
    QAudioOutput sound;
    QVideoSink sink;
    player.setAudioOutput(&sound);
    player.setVideoSink(&sink);
    player.setLoops(QMediaPlayer::Infinite);

    QElapsedTimer sinceFirst;
    long pictures = 0;
    double worstBehind = 0;
    QObject::connect(&sink, &QVideoSink::videoFrameChanged, [&](const QVideoFrame& shown) {
        if (!shown.isValid()) return;
        QVideoFrame frame(shown);
        if (!frame.map(QVideoFrame::ReadOnly)) return;
        frame.unmap();
        if (pictures++ == 0) sinceFirst.start();
        // Leaving out the second after each loop point, where the two start
        // again.
        if (shown.startTime() >= 1000000 && player.position() >= 1000)
            worstBehind = std::max(worstBehind, player.position() / 1e3 - shown.startTime() / 1e6);
    });
    QObject::connect(&player, &QMediaPlayer::errorOccurred, [&](QMediaPlayer::Error, const QString& why) {
        std::fprintf(stderr, "candidate_qt: %s\n", qPrintable(why));
        app.exit(1);
    });
    QElapsedTimer waited;
    waited.start();
    QTimer done;
    QObject::connect(&done, &QTimer::timeout, [&] {
        if (pictures == 0 && waited.elapsed() > 20000) {
            std::fprintf(stderr, "candidate_qt: no picture in 20 s\n");
            app.exit(1);
        }
        if (pictures == 0 || sinceFirst.elapsed() < seconds * 1000) return;
        const double elapsed = sinceFirst.elapsed() / 1e3;
        std::printf("shown %ld in %.1f s: %.2f/s; pictures at most %.3f s behind the player's position\n",
                    pictures - 1, elapsed, (pictures - 1) / elapsed, worstBehind);
        std::fflush(stdout);
        app.exit(0);
    });
    done.start(50);
    player.setSource(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])));
    player.play();
    return app.exec();
}
