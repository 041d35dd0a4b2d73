// The pictures a failing test got, saved where they can be looked at: in
// $TEST_OUTPUT_DIR, else in test-output/ of the folder the test runs in
// (ctest runs each test in its build folder), named after the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/PngWriter.h"

namespace orv::test {

inline std::filesystem::path TestOutputFolder() {
    const char* base = std::getenv("TEST_OUTPUT_DIR");
    const std::filesystem::path folder = base ? std::filesystem::path(base) : std::filesystem::current_path() / "test-output";
    std::filesystem::create_directories(folder);
    return folder;
}

// RGB rows, top first, as a PNG called <suite>.<test>[-name].png; the path.
inline std::string SaveTestPicture(const uint8_t* rgb, int width, int height, const std::string& name = "") {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string file = info ? std::string(info->test_suite_name()) + "." + info->name() : "picture";
    if (!name.empty()) file += "-" + name;
    const std::string path = (TestOutputFolder() / (file + ".png")).string();
    const orv::Result written = orv::cli::WriteRgbPng(path, rgb, width, height);
    return written ? path : "(not saved: " + written.reason + ")";
}

// A GL read-back: RGBA rows, bottom row first.
inline std::string SaveGlFrame(const std::vector<uint8_t>& rgba, int width, int height, const std::string& name = "") {
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &rgba[(size_t(height - 1 - y) * width + x) * 4];
            std::copy_n(p, 3, &rgb[(size_t(y) * width + x) * 3]);
        }
    }
    return SaveTestPicture(rgb.data(), width, height, name);
}

}  // namespace orv::test
