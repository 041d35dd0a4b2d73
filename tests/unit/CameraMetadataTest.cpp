// What dual-lens cameras write beside their pictures: the trailer's chain of
// records read from the file's end, every size checked against the trailer
// and the file; the lens calibration string of each generation; and the
// metadata message that carries the camera's model and those strings.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "panorama/camera/CameraMetadata.h"
#include "panorama/camera/CameraTrailer.h"
#include "panorama/camera/LensCalibration.h"
#include "support/CameraFileBytes.h"

using namespace orv::panorama;
using orv::Result;
using namespace orv::test;

namespace {

// Reads an in-memory file's trailer through the same offset-and-count reader a real file would
// use, with the size passed separately so the reader can work back from the end.
Result Read(const Bytes& file, CameraTrailer* trailer) {
    return ReadCameraTrailer(file.size(), ReadFromMemory(file.data(), file.size()), trailer);
}

TEST(CameraTrailer, RecordsAreFoundWhereTheyLie) {
    const Bytes message = {0x0a, 0x03, 'X', '3', '!'};
    const Bytes motion(100, 7);
    // Each record is {kind, format, bytes}, laid out in this order after 1000 leading bytes, so
    // the empty kind-2 record is the last one in the file.
    const Bytes file = WithTrailer(1000, {{1, 1, message}, {3, 0, motion}, {2, 0, {}}});
    CameraTrailer trailer;
    // On failure the read is repeated only to print its reason.
    ASSERT_TRUE(Read(file, &trailer)) << Read(file, &trailer).reason;
    EXPECT_TRUE(trailer.present);
    EXPECT_EQ(trailer.version, 3u);
    ASSERT_EQ(trailer.records.size(), 3u);
    // Read from the end back: the empty record first, the message last.
    EXPECT_EQ(trailer.records[0].kind, 2);
    // A record with no bytes still counts as a link of the chain.
    EXPECT_EQ(trailer.records[0].size, 0u);
    EXPECT_EQ(trailer.records[1].kind, 3);
    // The motion record starts after the message's 5 bytes and the 6 that follow them: 1000 + 5 +
    // 6 = 1011.
    EXPECT_EQ(trailer.records[1].offset, 1000u + message.size() + 6);
    // Find picks the metadata record out by kind although it is the last one read; its offset and
    // size are absolute in the file, as the slice below checks.
    const TrailerRecord* found = trailer.Find(TrailerRecordKind::Metadata);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->format, 1);
    EXPECT_EQ(found->offset, 1000u);
    ASSERT_EQ(found->size, message.size());
    EXPECT_EQ(Bytes(file.begin() + long(found->offset), file.begin() + long(found->offset + found->size)), message);
}

TEST(CameraTrailer, AFileWithoutTheMarkHasNone) {
    // Empty, short and long files with no mark all read without error: having no trailer is not a
    // failure, and only present stays false.
    for (const Bytes& file : {Bytes{}, Bytes(71, 0), Bytes(5000, 0x38)}) {
        CameraTrailer trailer;
        EXPECT_TRUE(Read(file, &trailer));
        EXPECT_FALSE(trailer.present);
    }
    // The mark alone, one character off.
    Bytes file = WithTrailer(10, {});
    // Flipping the low bit of the last byte spoils the mark, and a spoiled mark reads as no
    // trailer rather than as a bad one.
    file.back() ^= 1;
    CameraTrailer trailer;
    EXPECT_TRUE(Read(file, &trailer));
    EXPECT_FALSE(trailer.present);
}

TEST(CameraTrailer, SizesThatDoNotFitAreRefusedWithWhatIsWrong) {
    const Record message{1, 1, Bytes(40, 1)};
    struct Case {
        const char* name;
        Bytes file;
        const char* says;
    };
    Bytes recordTooLong = WithTrailer(500, {message});
    // The record's size, just before the trailer's end, claims more than lies
    // before it in the trailer.
    recordTooLong[recordTooLong.size() - 72 - 4] = 200;
    // WithTrailer's third argument shifts the size the trailer states: +1000 makes it longer than
    // the whole file, and -100 leaves it fewer bytes than its own end.
    const Case cases[] = {
        {"a trailer longer than the file", WithTrailer(10, {message}, 1000), "more than the file's"},
        {"a trailer shorter than its own end", WithTrailer(10, {message}, -100), "fewer than its own end"},
        {"a record past the trailer's start", recordTooLong, "record 1 of kind 1 claims 200 bytes"},
    };
    for (const Case& c : cases) {
        CameraTrailer trailer;
        const Result r = Read(c.file, &trailer);
        // Each refusal is BadInput, and its reason names what is wrong with numbers, here kind 1
        // and 200 bytes.
        EXPECT_EQ(r.status, orv::ResultStatus::BadInput) << c.name;
        EXPECT_NE(r.reason.find(c.says), std::string::npos) << c.name << ": " << r.reason;
        // A refused trailer is not left marked present, so a caller cannot act on a partly read
        // chain.
        EXPECT_FALSE(trailer.present) << c.name;
    }
}

TEST(CameraTrailer, AChainOfEmptyRecordsEndsAfterItsLimit) {
    // Empty records take no payload bytes, so only the record limit stops a chain of them; one
    // more than kMaxTrailerRecords is refused.
    std::vector<Record> many(kMaxTrailerRecords + 1, Record{9, 0, {}});
    CameraTrailer trailer;
    const Result r = Read(WithTrailer(0, many), &trailer);
    EXPECT_EQ(r.status, orv::ResultStatus::BadInput);
    EXPECT_NE(r.reason.find("more than 1024 records"), std::string::npos) << r.reason;

    // At exactly the limit the chain reads whole.
    many.pop_back();
    EXPECT_TRUE(Read(WithTrailer(0, many), &trailer));
    EXPECT_EQ(trailer.records.size(), kMaxTrailerRecords);
}

TEST(CameraTrailer, AReadThatFailsIsAFailure) {
    const Bytes file = WithTrailer(100, {{1, 1, Bytes(8, 0)}});
    int reads = 0;
    const ReadAt memory = ReadFromMemory(file.data(), file.size());
    // The end reads; the first record's head does not.
    const ReadAt failing = [&](uint64_t offset, void* buffer, size_t count) {
        // ++reads == 1 short-circuits, so only the first read reaches memory; every later read
        // reports failure without touching the buffer.
        return ++reads == 1 && memory(offset, buffer, count);
    };
    CameraTrailer trailer;
    const Result r = ReadCameraTrailer(file.size(), failing, &trailer);
    EXPECT_EQ(r.status, orv::ResultStatus::BadInput);
    // A failed read is reported as bad input that "cannot be read", not taken for a missing
    // trailer.
    EXPECT_NE(r.reason.find("cannot be read"), std::string::npos);
}

// Puts one underscore between parts and none before the first: {"2", "3"} gives "2_3".
std::string Joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : "_") + p;
    return out;
}

// A string of n lenses of a generation, lens l's numbers counting from
// 100 * (l + 1), so that each lands where it is read from.
std::string CalibrationString(int generation, int lenses, int flagByte = 4, int lowByte = 0) {
    // Numbers per lens by generation: 6 for 0, 16 for 2, 19 for 3, and 27 for any other, which the
    // tests use as 6.
    const size_t perLens = generation == 0 ? 6 : generation == 2 ? 16 : generation == 3 ? 19 : 27;
    std::vector<std::string> parts{std::to_string(lenses)};
    for (int l = 0; l < lenses; ++l)
        for (size_t i = 0; i < perLens; ++i) {
            // Outside generation 0, each lens's last three numbers are its frame; generation 0 has
            // none per lens.
            const bool frame = generation != 0 && i + 3 >= perLens;
            // The frame's width, height and the lens type: 5760, 2880, 113.
            const double v = frame ? (i + 3 == perLens ? 5760 : i + 2 == perLens ? 2880 : 113) : 100.0 * (l + 1) + i + 0.5;
            parts.push_back(std::to_string(v));
        }
    // Generation 0 carries one frame after all the lenses, 3040 by 1520, which both lenses share.
    if (generation == 0) {
        parts.push_back("3040");
        parts.push_back("1520");
    }
    // The tail holds the generation from bit 16 up, the flag byte in bits 8 to 15 and the low byte
    // below them: generation 3 with no flags is 3 << 16 = 196608, and generation 2 is 131072.
    parts.push_back(std::to_string(generation << 16 | flagByte << 8 | lowByte));
    return Joined(parts);
}

TEST(LensCalibration, EachGenerationPutsItsNumbersInTheirPlaces) {
    struct Case {
        int generation;
        size_t coefficients;
    };
    // Coefficients per lens: none in generation 0, then 4, 5 and 13.
    for (const Case c : {Case{0, 0}, Case{2, 4}, Case{3, 5}, Case{6, 13}}) {
        SCOPED_TRACE("generation " + std::to_string(c.generation));
        std::string why;
        // Flags are 5 throughout; generation 0 gets low byte 44, which comes back as its lens
        // type, while later generations take the type from each lens's frame numbers.
        const auto calibration = ParseLensCalibration(CalibrationString(c.generation, 2, 5, c.generation ? 0 : 44), &why);
        ASSERT_TRUE(calibration) << why;
        EXPECT_EQ(calibration->generation, c.generation);
        EXPECT_EQ(calibration->flags, 5);
        ASSERT_EQ(calibration->lenses.size(), 2u);
        for (int l = 0; l < 2; ++l) {
            const CalibratedLens& lens = calibration->lenses[size_t(l)];
            const double base = 100.0 * (l + 1) + 0.5;
            // Generations 0 and 2 start with the radius, 3 and 6 with xi and
            // the focal lengths.
            const int centreAt = c.generation <= 2 ? 1 : 3;
            if (c.generation <= 2) {
                EXPECT_EQ(lens.radius, base);
            } else {
                EXPECT_EQ(lens.xi, base);
                EXPECT_EQ(lens.focal[1], base + 2);
            }
            EXPECT_EQ(lens.centre[0], base + centreAt);
            EXPECT_EQ(lens.yawPitchRoll[2], base + centreAt + 4);
            ASSERT_EQ(lens.coefficients.size(), c.coefficients);
            if (c.generation) {
                EXPECT_EQ(lens.position[0], base + centreAt + 5);
                // Generation 2 lays out a lens as radius 0, centre 1–2, turn 3–5, position 6–8,
                // coefficients 9–12 and frame 13–15, sixteen numbers in all, so its last
                // coefficient is base + 1 + 7 + 4.
                EXPECT_EQ(lens.coefficients.back(), base + centreAt + 7 + double(c.coefficients));
                EXPECT_EQ(lens.frameWidth, 5760);
                EXPECT_EQ(lens.frameHeight, 2880);
                EXPECT_EQ(lens.lensType, 113);
            } else {
                EXPECT_EQ(lens.frameWidth, 3040);
                EXPECT_EQ(lens.frameHeight, 1520);
                EXPECT_EQ(lens.lensType, 44);
            }
        }
    }
}

TEST(LensCalibration, StringsThatDescribeNoLensAreRefusedWithWhy) {
    // Generation 3, two lenses, no flags: its tail is 3 << 16.
    const std::string good = CalibrationString(3, 2, 0);
    // Only the first occurrence is replaced; every case's text is built from good or
    // secondGeneration.
    auto replaced = [](std::string s, const std::string& from, const std::string& to) {
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    const std::string secondGeneration = CalibrationString(2, 2, 0);
    struct Case {
        const char* name;
        std::string text;
        const char* says;
    };
    // Outside generation 0 a string holds 1 + lenses × per-lens + 1 numbers, so generation 3 with
    // 2 lenses has 1 + 38 + 1 = 40 and generation 2 has 34. Positions in the reasons count from 1:
    // 100.5 is the 2nd number, and 203.5, lens 2's fourth, is the 1 + 19 + 4 = 24th.
    const Case cases[] = {
        {"empty", "", "no string of numbers"},
        {"words", "two_lenses_here", "no string of numbers"},
        {"one number too few", replaced(good, "_100.500000", ""), "holds 39 numbers where generation 3 with 2 lenses has 40"},
        {"one number too many", replaced(good, "_196608", "_1.0_196608"), "holds 41 numbers"},
        {"the other generation's length", replaced(secondGeneration, "_131072", "_196608"), "holds 34 numbers"},
        {"a generation not known", replaced(good, "_196608", "_262144"), "generation 4, which is not known"},
        {"no lens", "0_1_2_196608", "describes 0 lenses"},
        {"a lens count past reason", "100000_1_2_196608", "describes 100000 lenses"},
        {"a negative tail", replaced(good, "_196608", "_-5"), "which is no tail"},
        {"not a number", replaced(good, "100.500000", "nan"), "\"nan\" at 2, which is no finite number"},
        {"infinite", replaced(good, "203.500000", "inf"), "\"inf\" at 24"},
        {"a comma", replaced(good, "100.500000", "100,5"), "\"100,5\""},
        {"no frame", replaced(good, "5760.000000", "0"), "gives lens 1 a frame of 0"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(ParseLensCalibration(c.text, &why)) << c.name;
        EXPECT_NE(why.find(c.says), std::string::npos) << c.name << ": " << why;
        // Every refusal's reason starts with the same words, whatever went wrong.
        EXPECT_EQ(why.rfind("the lens calibration ", 0), 0u) << c.name;
    }
}

// A nested message with the picture's width in field 1 and its height in field 2, as it is carried
// in kPictureSize.
Bytes PictureSize(uint64_t width, uint64_t height) {
    Bytes size;
    Field(size, 1, width);
    Field(size, 2, height);
    return size;
}

// The fields' numbers in the camera's message.
enum : int { kModel = 2, kCalibration = 5, kOriginal = 17, kPictureSize = 19, kCalibrationV3 = 54 };

TEST(CameraMetadata, TheModelTheSizeAndTheNewestCalibrationThatHolds) {
    const std::string generation0 = CalibrationString(0, 2), generation3 = CalibrationString(3, 2);
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::string>> strings;
        int generation;  // -1: none holds
        const char* problem;
    };
    // The newest string that holds is used. A refused newer string falls back to field 5, and the
    // factory field 17 serves on its own. Where none holds, the read still succeeds with no
    // calibration and keeps the kCalibrationV3 string's problem.
    const Case cases[] = {
        {"both held: the newer", {{kCalibration, generation0}, {kCalibrationV3, generation3}}, 3, ""},
        {"the newer refused: the older", {{kCalibration, generation0}, {kCalibrationV3, "2_1_2_3_196608"}}, 0, ""},
        {"only the factory's", {{kOriginal, generation3}}, 3, ""},
        {"none holds", {{kCalibration, "2_nan_1"}, {kCalibrationV3, generation3 + "_1"}}, -1, "holds 41 numbers"},
        {"none there", {}, -1, ""},
    };
    for (const Case& c : cases) {
        Bytes message;
        Field(message, 1, std::string("IXSE42"));
        Field(message, kModel, std::string("Insta360 X3"));
        Field(message, kPictureSize, PictureSize(5760, 2880));
        // Field 9 is a plain number that the reader skips without failing.
        Field(message, 9, uint64_t(123456789));  // a field the program does not read
        for (const auto& [number, text] : c.strings) Field(message, number, text);
        CameraFacts facts;
        const Result r = ReadCameraMessage(message.data(), message.size(), &facts);
        ASSERT_TRUE(r) << c.name << ": " << r.reason;
        EXPECT_EQ(facts.model, "Insta360 X3") << c.name;
        EXPECT_EQ(facts.pictureWidth, 5760u) << c.name;
        EXPECT_EQ(facts.pictureHeight, 2880u) << c.name;
        // -1 stands for no calibration, as in the cases' generation.
        EXPECT_EQ(facts.calibration ? facts.calibration->generation : -1, c.generation) << c.name;
        EXPECT_NE(facts.calibrationProblem.find(c.problem), std::string::npos) << c.name << ": " << facts.calibrationProblem;
        // Where no problem is expected, calibrationProblem must be empty, not merely contain "".
        if (!*c.problem) {
            EXPECT_EQ(facts.calibrationProblem, "") << c.name;
        }
    }
}

TEST(CameraMetadata, AModelNameIsPrintableAndShort) {
    Bytes message;
    // \x01 and \n are control bytes and \xc3\xa9 lies beyond ASCII; all are dropped, the space is
    // kept, and the rest is cut. "Camra " is 6 characters, so kMaxModelName - 6 x's fill the name
    // to its limit.
    Field(message, kModel, std::string("Cam\x01\n\xc3\xa9ra ") + std::string(100, 'x'));
    CameraFacts facts;
    ASSERT_TRUE(ReadCameraMessage(message.data(), message.size(), &facts));
    EXPECT_EQ(facts.model, "Camra " + std::string(kMaxModelName - 6, 'x'));
}

TEST(CameraMetadata, BytesThatAreNoMessageAreRefused) {
    const Bytes cases[] = {
        {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01},  // a key too long
        {0x2a, 0x50, 'a'},                                                    // a length past the end
        {0x17},                                                               // wire type 7
    };
    for (const Bytes& bytes : cases) {
        CameraFacts facts;
        const Result r = ReadCameraMessage(bytes.data(), bytes.size(), &facts);
        EXPECT_EQ(r.status, orv::ResultStatus::BadInput);
        // A key too long, a length past the end and an unknown wire type are all refused with the
        // same reason.
        EXPECT_NE(r.reason.find("no message that can be read"), std::string::npos) << r.reason;
    }
}

TEST(CameraMetadata, AFileTellsItsFactsThroughItsTrailer) {
    Bytes message;
    Field(message, kModel, std::string("Insta360 ONE X2"));
    Field(message, kCalibration, CalibrationString(2, 2));
    // The metadata record lies between two others, and the facts are read from it wherever it
    // sits.
    const Bytes file = WithTrailer(4000, {{3, 0, Bytes(60, 9)}, {1, 1, message}, {2, 0, Bytes(10, 1)}});
    CameraFacts facts;
    bool present = false;
    ASSERT_TRUE(ReadCameraFacts(file.size(), ReadFromMemory(file.data(), file.size()), &facts, &present));
    EXPECT_TRUE(present);
    EXPECT_EQ(facts.model, "Insta360 ONE X2");
    ASSERT_TRUE(facts.calibration);
    EXPECT_EQ(facts.calibration->generation, 2);

    // No trailer, or one without the metadata: nothing to tell, no failure.
    for (const Bytes& other : {Bytes(5000, 0), WithTrailer(100, {{3, 0, Bytes(60, 9)}})}) {
        // present was true from the last call and must be reset: each call sets it afresh, to
        // false where there is no metadata.
        EXPECT_TRUE(ReadCameraFacts(other.size(), ReadFromMemory(other.data(), other.size()), &facts, &present));
        EXPECT_FALSE(present);
    }
    // Metadata that is garbage is a failure that says so.
    const Bytes garbage = WithTrailer(100, {{1, 1, Bytes{0x17, 0x00}}});
    const Result r = ReadCameraFacts(garbage.size(), ReadFromMemory(garbage.data(), garbage.size()), &facts, &present);
    EXPECT_EQ(r.status, orv::ResultStatus::BadInput);
    // present stays false on a failed read too.
    EXPECT_FALSE(present);
}

}  // namespace
