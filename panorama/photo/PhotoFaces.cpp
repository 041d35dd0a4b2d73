#include "panorama/photo/PhotoFaces.h"

#include "panorama/stream/WorkerPriority.h"
#include "panorama/stream/WorkerThreads.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace orv::panorama {
namespace {

class PhotoFaceStream : public FaceStream {
public:
    PhotoFaceStream(std::unique_ptr<PreparedPhoto> photo, bool mipmaps, unsigned threads)
        : m_photo(std::move(photo)),
          m_maker(m_photo->faceSide, mipmaps),
          m_mapper({m_photo->pixels.get(), m_photo->width, m_photo->height, size_t(m_photo->width) * 4},
                   m_photo->layout, m_photo->faceSide),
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
                m_mapper.Row(face, firstRow + y, row);
            }
            m_maker.Finish(band);
            if (!m_queue.Push(std::move(band))) break;
        }
        if (m_working.fetch_sub(1) == 1) m_queue.Close();
    }

    std::unique_ptr<PreparedPhoto> m_photo;
    FaceBandMaker m_maker;
    CubeFaceMapper m_mapper;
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

std::unique_ptr<StreamedFaces> StreamPhotoFaces(std::unique_ptr<PreparedPhoto> photo, bool mipmaps, unsigned threads) {
    return std::make_unique<PhotoFaces>(std::move(photo), mipmaps, threads);
}

std::unique_ptr<FaceStream> MakePhotoFaceStream(std::unique_ptr<PreparedPhoto> photo, bool mipmaps,
                                                unsigned threads) {
    return std::make_unique<PhotoFaceStream>(std::move(photo), mipmaps, std::max(1u, threads));
}

}  // namespace orv::panorama
