/*
 * Makes a prepared photo's cube faces in two ways. CubeFromRows fills a whole strip through a pool
 * of tasks. PhotoFaceStream starts worker threads that each claim the next band from a shared
 * atomic counter, fill its first level row by row from the photo's mapper, finish it and push it
 * onto a queue the reader pops. The mapper reads the photo's pixels in place, so the stream owns
 * the photo for as long as the mapper lives. The last worker to stop closes the queue.
 */
#include "panorama/photo/PhotoFaces.h"

#include "panorama/camera/CubeFromFisheyes.h"
#include "panorama/stream/WorkerPriority.h"
#include "panorama/stream/WorkerThreads.h"
#include "platform/process/ParallelTasks.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace orv::panorama {
namespace {

class PhotoFaceStream : public FaceStream {
public:
    // Members are initialized in declaration order: m_photo is taken before the mapper is made
    // from it, and m_maker exists before m_bands asks it for the bands per face. Workers start
    // last, once every member they touch is ready.
    PhotoFaceStream(std::unique_ptr<PreparedPhoto> photo, bool mipmaps, unsigned threads)
        : m_photo(std::move(photo)),
          m_maker(m_photo->faceSide, mipmaps),
          m_mapper(m_photo->Mapper()),
          m_queue(2 * size_t(threads) + 2),
          m_bands(6 * m_maker.BandsPerFace()),
          m_working(threads) {
        for (unsigned i = 0; i < threads; ++i) m_workers.Start([this] { Work(); });
    }

    ~PhotoFaceStream() override {
        m_queue.Cancel();
        m_workers.Join();
    }

    uint32_t Side() const override { return m_maker.Side(); }
    bool Mipmaps() const override { return m_maker.Mipmaps(); }
    bool Next(FaceBand* band, std::chrono::milliseconds wait) override { return m_queue.Pop(band, wait); }
    bool Done() const override { return m_queue.Drained(); }
    bool Failed() const override { return m_failed; }
    std::string Failure() const override { return "no memory for the faces"; }
    void Recycle(FaceBand&& band) override { m_queue.Recycle(std::move(band)); }

private:
    void Work() {
        YieldToTheWindow();
        // The counter hands each band index to exactly one thread; e.g. with 4 bands per face of
        // 128 rows each, task 9 is face 2 starting at row 128.
        for (uint32_t task; (task = m_next.fetch_add(1)) < m_bands;) {
            const int face = int(task / m_maker.BandsPerFace());
            const uint32_t firstRow = (task % m_maker.BandsPerFace()) * m_maker.BandRows();
            FaceBand band = m_maker.Begin(face, firstRow, m_queue.Spare());
            if (band.levels.empty()) {
                m_failed = true;  // no memory for the band
                m_queue.Close();
                break;
            }
            const FaceBandLevel& level0 = band.levels.front();
            uint8_t* row = band.storage.get();
            for (uint32_t y = 0; y < level0.rows; ++y, row += size_t(level0.width) * 4) {
                m_mapper->Row(face, firstRow + y, row);
            }
            m_maker.Finish(band);
            if (!m_queue.Push(std::move(band))) break;
        }
        // Only the worker that brings the count from 1 to 0 closes the queue, so it is closed
        // once, after every worker has stopped pushing.
        if (m_working.fetch_sub(1) == 1) m_queue.Close();
    }

    // Declared first so it is destroyed last: the mapper below reads these pixels in place.
    std::unique_ptr<PreparedPhoto> m_photo;
    FaceBandMaker m_maker;
    std::unique_ptr<FaceRowSource> m_mapper;
    BandQueue m_queue;
    const uint32_t m_bands;
    std::atomic<uint32_t> m_next{0};
    std::atomic<bool> m_failed{false};
    std::atomic<unsigned> m_working;
    WorkerThreads m_workers;  // joined by the destructor before anything else goes
};

class PhotoFaces : public StreamedFaces {
public:
    PhotoFaces(std::unique_ptr<PreparedPhoto> photo, bool mipmaps, unsigned threads)
        : m_side(photo->faceSide), m_stream(MakePhotoFaceStream(std::move(photo), mipmaps, threads)) {}
    uint32_t FaceSide() const override { return m_side; }
    unsigned Faces() const override { return 0x3F; }
    FaceStream& Full() override { return *m_stream; }
    bool Failed() const override { return m_stream->Failed(); }
    std::string Failure() const override { return m_stream->Failure(); }

private:
    uint32_t m_side;
    std::unique_ptr<FaceStream> m_stream;
};

}  // namespace

std::unique_ptr<FaceRowSource> PreparedPhoto::Mapper() const {
    const PixelView view{pixels.get(), width, height, size_t(width) * 4};
    if (lenses) return std::make_unique<FisheyeFaceMapper>(view, (*lenses)[0], (*lenses)[1], faceSide);
    return std::make_unique<CubeFaceMapper>(view, layout, faceSide);
}

void CubeFromRows(const FaceRowSource& rows, uint8_t* strip, unsigned threads, std::atomic<uint32_t>* rowsDone) {
    // Tasks are runs of rows of one face: long enough to keep the threads off
    // each other's cache lines, short enough to share the work evenly.
    constexpr uint32_t kRowsPerTask = 8;
    const uint32_t face = rows.Face();
    // The strip lays the six faces side by side, so a strip row holds six face rows of face*4
    // bytes each; face f's row starts f*face*4 bytes into it.
    const size_t stripStride = size_t(face) * 6 * 4;
    // Rounded up so a final short run covers the rest: a face of 1001 rows has 126 tasks, the last
    // covering row 1000 only.
    const uint32_t tasksPerFace = (face + kRowsPerTask - 1) / kRowsPerTask;
    orv::process::RunTasks(6 * tasksPerFace, std::max(1u, threads), [&](size_t index) {
        const auto task = uint32_t(index);
        const uint32_t f = task / tasksPerFace;
        const uint32_t first = (task % tasksPerFace) * kRowsPerTask;
        const uint32_t end = std::min(face, first + kRowsPerTask);
        for (uint32_t row = first; row < end; ++row) {
            rows.Row(int(f), row, strip + row * stripStride + size_t(f) * face * 4);
        }
        // Counts face rows, so over all tasks the total reaches six times the face side.
        if (rowsDone) rowsDone->fetch_add(end - first);
    });
}

std::unique_ptr<StreamedFaces> StreamPhotoFaces(std::unique_ptr<PreparedPhoto> photo, bool mipmaps, unsigned threads) {
    return std::make_unique<PhotoFaces>(std::move(photo), mipmaps, threads);
}

std::unique_ptr<FaceStream> MakePhotoFaceStream(std::unique_ptr<PreparedPhoto> photo, bool mipmaps,
                                                unsigned threads) {
    // With threads 0 one worker still starts; with none, the working count would start at zero and
    // nothing would close the queue.
    return std::make_unique<PhotoFaceStream>(std::move(photo), mipmaps, std::max(1u, threads));
}

}  // namespace orv::panorama
