// Occupancy maps (dark = occupied) converted into the simulator's obstacle map: the pixel rule on
// small images made here, read through libnetpbm (PGM, PPM, PBM, PAM) and through the map
// decoder (PNG); damaged and hostile images; and map-server YAML files with their images in a
// scratch folder, both readable and broken.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "image/map_decoder.h"
#include "occupancy/occupancy_cells.h"
#include "occupancy/occupancy_image.h"
#include "occupancy/occupancy_map.h"

namespace {

using namespace std::string_literals;
using Bytes = std::vector<unsigned char>;

// Copies by the string's own length, not up to a terminator, so zero bytes inside raw image data
// survive, provided the string was built with its full length.
Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// A raw PAM image of one row with the samples given, `channels` to a pixel.
Bytes pam(int channels, const std::vector<unsigned>& samples, unsigned maxval = 255) {
    // Indexed directly by the channel count, 1 to 4, so the empty entry at 0 only shifts the
    // others into place.
    static const char* const TYPES[] = {"", "GRAYSCALE", "GRAYSCALE_ALPHA", "RGB", "RGB_ALPHA"};
    // The width comes from an integer division, so the number of samples must be a multiple of
    // `channels`: 12 samples at 3 channels make a row 4 pixels wide.
    std::string header = "P7\nWIDTH " + std::to_string(samples.size() / channels) +
                         "\nHEIGHT 1\nDEPTH " + std::to_string(channels) + "\nMAXVAL " +
                         std::to_string(maxval) + "\nTUPLTYPE " + TYPES[channels] + "\nENDHDR\n";
    Bytes data = bytesOf(header);
    for (unsigned value : samples) {
        // PAM stores samples in two bytes, the high one first, once maxval passes 255. The sample
        // 22873 (89 * 257) goes out as 0x59 0x59; with maxval 255 only the low byte is written.
        if (maxval > 255) data.push_back(static_cast<unsigned char>(value >> 8));
        data.push_back(static_cast<unsigned char>(value));
    }
    return data;
}

// A PNG of `height` rows holding the 8-bit samples given, `channels` to a pixel, encoded by
// libpng (the converter decodes it with the simulator's own decoder).
Bytes png(int channels, const std::vector<unsigned>& samples, int height = 1) {
    // Lines up with the channel count in the same way as the tuple types in pam().
    static const png_uint_32 FORMATS[] = {0, PNG_FORMAT_GRAY, PNG_FORMAT_GA, PNG_FORMAT_RGB,
                                          PNG_FORMAT_RGBA};
    std::vector<unsigned char> pixels(samples.begin(), samples.end());
    png_image image;
    // libpng's simplified API expects the structure zeroed, with its version set, before the first
    // call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    // Samples are split first into pixels and then into rows: 6 grey samples at height 2 give a
    // width of 3. Both divisions must come out even, or samples are dropped.
    image.width = png_uint_32(samples.size() / channels / height);
    image.height = png_uint_32(height);
    image.format = FORMATS[channels];
    png_alloc_size_t size = 0;
    // With a null buffer libpng only works out how many bytes the PNG needs and stores that in
    // `size`; the second call then encodes into a buffer of that length. The row stride of 0 means
    // the rows are packed without padding.
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr));
    Bytes data(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, data.data(), &size, 0, pixels.data(), 0, nullptr))
        << image.message;
    // The encoder reports the bytes it really wrote through `size`, so the buffer is cut to that
    // length and no trailing bytes reach the decoder.
    data.resize(size);
    return data;
}

// The map's cells, top row first, rows joined by "/": "X" blocked, "." free.
std::string cellsOf(const OccupancyMap& map) {
    std::string cells;
    for (int y = 0; y < map.height; ++y) {
        if (y > 0) cells += '/';
        for (int x = 0; x < map.width; ++x) {
            // Cells are row-major. Widening `y` before the multiplication keeps the index from
            // being computed in int.
            const unsigned char cell = map.cells[std::size_t(y) * map.width + x];
            // A value other than 0 or 255 is reported with its position but does not stop the
            // loop. It would show up as "." in the result, so this check is what catches it.
            EXPECT_TRUE(cell == 0 || cell == 255) << "pixel " << x << "," << y;
            cells += cell == 255 ? 'X' : '.';
        }
    }
    return cells;
}

// `classes` of a one-row image, "X" occupied, "." free, "?" unknown, as the cells read with
// unknown cells blocked and with them free.
void expectClasses(const Bytes& image, OccupancyRules rules, const std::string& classes) {
    for (UnknownCells unknown : {UnknownCells::Blocked, UnknownCells::Free}) {
        rules.unknown = unknown;
        std::string expected = classes;
        std::size_t unknownCount = 0;
        for (char& c : expected) {
            if (c != '?') continue;
            // Counted before the character is replaced, since afterwards an unknown cell can't be
            // told from an occupied or free one.
            ++unknownCount;
            c = unknown == UnknownCells::Blocked ? 'X' : '.';
        }
        OccupancyMap map;
        const std::string reason = convertOccupancyImage(image.data(), image.size(), rules, map);
        // A fatal assertion leaves only this function, not the test that called it. Here it keeps
        // the checks below from running on a map that was refused.
        ASSERT_EQ(reason, "");
        EXPECT_EQ(cellsOf(map), expected)
            << (unknown == UnknownCells::Blocked ? "unknown blocked" : "unknown free");
        // The unknown count must be the same in both passes: it describes the image, not how
        // unknown cells are then written.
        EXPECT_EQ(map.unknownCells, unknownCount);
        std::size_t blocked = 0;
        for (char c : expected) blocked += c == 'X';
        EXPECT_EQ(map.blockedCells, blocked);
    }
}

OccupancyRules negated() {
    OccupancyRules rules;
    rules.negate = true;
    return rules;
}

// The occupied threshold comes first, although it is usually the larger. With thresholds(0.9,
// 0.1), grey 25 has occupancy 230/255 = 0.902 and is occupied, 26 gives 0.898 and is unknown, and
// 230 gives 0.098 and is free.
OccupancyRules thresholds(double occupied, double free) {
    OccupancyRules rules;
    rules.occupiedThresh = occupied;
    rules.freeThresh = free;
    return rules;
}

OccupancyRules scaled() {
    OccupancyRules rules;
    rules.mode = MapMode::Scale;
    return rules;
}

// One row of pixels and the classes it must get. The table is shared by the netpbm and the PNG
// tests, so both ways of decoding are held to the same answers.
struct PixelCase {
    // Becomes the last part of the test's name, so it must be unique in the table and made only of
    // letters, digits and underscores.
    const char* name;
    int channels;
    std::vector<unsigned> samples;
    OccupancyRules rules;
    // One character per pixel, not per sample. In rgb_mean the pixel 0, 0, 255 averages 85,
    // occupancy 0.667, so "X"; 255, 255, 0 averages 170, occupancy 0.333, so "?".
    const char* classes;
};

// (255 - value) / 255 against 0.65 and 0.196: 89 is 0.651 and 90 0.647; 205 is 0.19608 and 206
// 0.192. Negated, value / 255: 166 is 0.651, 165 0.647, 50 0.19608, 49 0.192.
const PixelCase PIXEL_CASES[] = {
    {"grey_defaults_either_side_of_each_threshold", 1, {0, 89, 90, 205, 206, 255}, {}, "XX??.."},
    {"grey_negated", 1, {255, 166, 165, 50, 49, 0}, negated(), "XX??.."},
    {"grey_thresholds_of_the_file", 1, {25, 26, 229, 230}, thresholds(0.9, 0.1), "X??."},
    {"grey_equal_thresholds_leave_no_unknown", 1, {127, 128}, thresholds(0.5, 0.5), "X."},
    // The mean of red, green and blue, not blue alone: blue 255 is dark here, blue 0 light.
    {"rgb_mean", 3, {0, 0, 255, 255, 255, 0, 230, 230, 230, 90, 90, 90}, {}, "X?.?"},
    {"rgb_negated", 3, {255, 255, 0, 0, 0, 255}, negated(), "X?"},
    // Alpha is averaged in: white and transparent is (3 * 255 + 0) / 4, occupancy 0.25.
    {"grey_alpha_trinary", 2, {255, 0, 0, 255, 255, 255, 0, 0}, {}, "?X.X"},
    {"rgba_trinary", 4, {255, 255, 255, 0, 0, 0, 0, 255, 255, 255, 255, 255}, {}, "?X."},
    // (255 + 255 + 0 + 0) / 4 is 127.5, occupancy exactly 0.5: neither above nor below.
    {"rgba_at_equal_thresholds", 4, {255, 255, 0, 0}, thresholds(0.5, 0.5), "?"},
    // In the scale mode alpha is left out of the mean and any transparency is unknown.
    {"grey_alpha_scale", 2, {255, 0, 255, 254, 255, 255, 0, 255, 0, 0}, scaled(), "??.X?"},
    {"rgba_scale", 4, {0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 128}, scaled(), "X.?"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PixelCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const PixelCase& c, std::ostream* out) {
    *out << c.name;
}

class PixelRule : public testing::TestWithParam<PixelCase> {};

TEST_P(PixelRule, ThroughNetpbm) {
    const PixelCase& c = GetParam();
    expectClasses(pam(c.channels, c.samples), c.rules, c.classes);
}

TEST_P(PixelRule, SixteenBitSamplesScaledToEight) {
    const PixelCase& c = GetParam();
    // 257 times an 8-bit value is that value again in 8 bits.
    std::vector<unsigned> wide;
    // The largest sample, 255, becomes 65535, exactly the maxval passed below, so none goes out of
    // range.
    for (unsigned value : c.samples) wide.push_back(value * 257);
    expectClasses(pam(c.channels, wide, 65535), c.rules, c.classes);
}

std::string pixelCaseName(const testing::TestParamInfo<PixelCase>& info) {
    return info.param.name;
}

// The table is built once and the names come from pixelCaseName, which gives tests such as
// Cases/PixelRule.ThroughNetpbm/grey_negated.
INSTANTIATE_TEST_SUITE_P(Cases, PixelRule, testing::ValuesIn(PIXEL_CASES), pixelCaseName);

// A suite of its own, so the table runs through PNG once, without the sixteen-bit variant that
// PixelRule adds.
class DecodedPixelRule : public testing::TestWithParam<PixelCase> {};

TEST_P(DecodedPixelRule, ThroughTheMapDecoder) {
    const PixelCase& c = GetParam();
    expectClasses(png(c.channels, c.samples), c.rules, c.classes);
}

INSTANTIATE_TEST_SUITE_P(Cases, DecodedPixelRule, testing::ValuesIn(PIXEL_CASES), pixelCaseName);

struct ImageCase {
    const char* name;
    // A std::string rather than a C string, so that data may hold zero bytes. A literal containing
    // one needs the `s` suffix, or it would end at that byte.
    std::string data;
    const char* cells;  // the map, or nullptr when refused
    // A fragment that must occur somewhere in the refusal; it is not looked at when `cells` is
    // set.
    const char* reason;
};

// Small files that make large or inconsistent claims. 16384 x 16384 declares 268435456 bytes and
// brings two; 16385 is one past the side limit; the plain PGM that is cut short has 7 of its 8
// samples. In the raw PBM, 0xa0 is 1010 0000, whose first three bits read black, white, black.
const ImageCase IMAGE_CASES[] = {
    {"plain_pgm_top_row_first", "P2\n2 2\n255\n0 255\n255 0\n", "X./.X", ""},
    {"raw_pgm_with_comment", "P5\n# made here\n2 1\n255\n\x00\xff"s, "X.", ""},
    {"plain_ppm", "P3\n2 1\n255\n0 0 0 255 255 255\n", "X.", ""},
    {"plain_pbm_black_is_occupied", "P1\n3 1\n101", "X.X", ""},
    {"raw_pbm", "P4\n3 1\n\xa0", "X.X", ""},
    {"pgm_of_maxval_1", "P2\n2 1\n1\n0 1\n", "X.", ""},
    {"raw_pgm_truncated", "P5\n4 4\n255\nab", nullptr, "file truncated: its pixel data ends early"},
    {"plain_pgm_truncated", "P2\n4 2\n255\n0 49 50 89\n90 255 255", nullptr, "truncated: "},
    {"huge_claim_in_a_tiny_file", "P5\n16384 16384\n255\nab", nullptr,
     "file truncated: its pixel data ends early"},
    {"wider_than_any_map", "P5\n16385 1\n255\n", nullptr, "larger than 16384 pixels on a side"},
    {"size_past_any_integer", "P5\n99999999999 4\n255\n", nullptr, "too large"},
    {"zero_width", "P5\n0 4\n255\n", nullptr, "Width is zero"},
    {"maxval_zero", "P5\n1 1\n0\n\x00"s, nullptr, "maxval"},
    {"sample_above_maxval", "P2\n1 1\n100\n200\n", nullptr, "exceeds"},
    {"pam_of_an_unknown_kind",
     "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nTUPLTYPE FOO\nENDHDR\n0", nullptr,
     "not grey or colour"},
    {"pam_deeper_than_its_type", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 1000000\nMAXVAL 255\nENDHDR\n0",
     nullptr, "not grey or colour"},
    {"pam_maxval_not_a_number", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 1\nMAXVAL 2.5\nENDHDR\n0", nullptr,
     "Non-numeric value for MAXVAL"},
    {"header_cut_short", "P6\n3", nullptr, "truncated: "},
    {"not_an_image", "hello", nullptr, "not of any known type"},
    {"empty", "", nullptr, "not of any known type"},
};

void PrintTo(const ImageCase& c, std::ostream* out) {
    *out << c.name;
}

class Image : public testing::TestWithParam<ImageCase> {};

// Converts the same bytes twice, from memory and from a file, and requires both routes to agree on
// the map or on the reason for refusing.
TEST_P(Image, ReadOrRefused) {
    const ImageCase& c = GetParam();
    const Bytes data = bytesOf(c.data);
    OccupancyMap map;
    // A leftover value, so that the check for width 0 after a refusal proves the converter reset
    // the map.
    map.width = 99;
    const std::string reason = convertOccupancyImage(data.data(), data.size(), {}, map);
    // The same bytes in a file, which a PBM, PGM, PPM or PAM is read from a row at a time.
    char folder[] = "/tmp/occupancy_test.XXXXXX";
    // mkdtemp writes the unique name over the X's, which is why `folder` is a writable array and
    // not a pointer to a literal.
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/image";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // An empty vector may return a null data pointer, so nothing is written; fopen has already
    // created the zero-length file that the "empty" case needs.
    if (!data.empty()) {
        ASSERT_EQ(std::fwrite(data.data(), 1, data.size(), file), data.size());
    }
    // Closing flushes the buffered bytes, so it has to succeed before the loader opens the path.
    ASSERT_EQ(std::fclose(file), 0);
    OccupancyMap loaded;
    std::string notice;
    const std::string loadReason = loadOccupancyMap(path, UnknownCells::Blocked, loaded, notice);
    // rmdir removes only an empty folder, so the file goes first. Both are deleted before the
    // checks, which need only the results in memory.
    std::remove(path.c_str());
    rmdir(folder);
    if (c.cells) {
        EXPECT_EQ(reason, "");
        EXPECT_EQ(cellsOf(map), c.cells);
        EXPECT_EQ(loadReason, "");
        EXPECT_EQ(cellsOf(loaded), c.cells);
    } else {
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        EXPECT_TRUE(map.cells.empty());
        EXPECT_EQ(map.width, 0);
        // An exact comparison, unlike the fragment above: loading from a file must give the
        // in-memory reason with just the path in front.
        EXPECT_EQ(loadReason, path + ": " + reason);
        EXPECT_TRUE(loaded.cells.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Image, testing::ValuesIn(IMAGE_CASES),
                         [](const testing::TestParamInfo<ImageCase>& info) {
                             return std::string(info.param.name);
                         });

// A plain TEST beside a fixture of the same name: the table's tests run in the suite Cases/Image,
// this one in Image, so the two don't clash.
TEST(Image, PngRowsTopRowFirst) {
    const Bytes data = png(1, {0, 255, 255, 255, 0, 255}, 2);
    OccupancyMap map;
    ASSERT_EQ(convertOccupancyImage(data.data(), data.size(), {}, map), "");
    EXPECT_EQ(cellsOf(map), "X../.X.");
}

// Files of the map decoder's own fixtures: whether alpha counts in the mean follows whether the
// file has alpha, which the decoder's channel count alone does not tell for a CMYK JPEG (4 inks)
// or a PSD (always 4). Each file reads differently with and without alpha, so a wrong choice
// shows.
TEST(Image, AlphaCountsOnlyWhereTheFileHasIt) {
    const struct {
        const char* file;
        bool alpha;
    } cases[] = {
        {"jpeg-cmyk.jpg", false}, {"psd-raw.psd", false},       {"psd-rle.psd", false},
        {"png-rgba8.png", true},  {"psd-rgba-matte.psd", true}, {"png-rgb8.png", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::ifstream in(std::string(MAP_FIXTURE_DIR) + "/" + c.file, std::ios::binary);
        ASSERT_TRUE(in) << "missing fixture";
        // The extra parentheses around the first iterator keep the line from being parsed as a
        // function declaration.
        const Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        DecodedMap decoded;
        // Asks for four channels whatever the file holds, which is why the loop below steps 4
        // bytes per pixel.
        ASSERT_EQ(decodeMap(data.data(), data.size(), decoded, 4), "");
        std::string withAlpha, withoutAlpha;
        for (std::size_t i = 0; i < std::size_t(decoded.width) * decoded.height; ++i) {
            const unsigned char* pixel = decoded.pixels + i * 4;
            // Both readings use the same four bytes; passing 3 leaves the fourth out. Unknown
            // counts as "X" along with occupied, as in a map where unknown cells are blocked.
            withAlpha += occupancyOf({}, pixel, 4) == Occupancy::Free ? '.' : 'X';
            withoutAlpha += occupancyOf({}, pixel, 3) == Occupancy::Free ? '.' : 'X';
        }
        // The decoder hands over a buffer that the caller must free. This comes before the next
        // assertion, which could return early and leak it.
        std::free(decoded.pixels);
        ASSERT_NE(withAlpha, withoutAlpha) << "the file does not tell the two readings apart";
        OccupancyMap map;
        ASSERT_EQ(convertOccupancyImage(data.data(), data.size(), {}, map), "");
        std::string cells = cellsOf(map);
        // The two readings are flat strings without row breaks, so the separators added by cellsOf
        // are dropped before comparing.
        cells.erase(std::remove(cells.begin(), cells.end(), '/'), cells.end());
        EXPECT_EQ(cells, c.alpha ? withAlpha : withoutAlpha);
    }
}

// A scratch folder with a 3x1 grey image in it (dark, mid grey, light) and a subfolder.
class Description : public testing::Test {
  protected:
    std::string dir;

    void SetUp() override {
        char name[] = "/tmp/occupancy_test.XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir = name;
        // Occupancies 1, 0.498 and 0, so with the default thresholds and unknown cells blocked
        // this image reads "XX.".
        write("floor.pgm", "P2\n3 1\n255\n0 128 255\n");
        ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
        // Same name but other pixels, reading "..X", so the resulting cells reveal which folder a
        // relative image name was resolved against.
        write("sub/floor.pgm", "P2\n3 1\n255\n255 255 0\n");
    }
    void TearDown() override {
        // Recursive, because the tests leave different files behind, including pipes and a
        // subfolder.
        const std::string command = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    // The temporary stream is closed at the end of the statement, so the file is complete when
    // this returns. Binary mode keeps the bytes as given.
    void write(const std::string& name, const std::string& content) {
        std::ofstream(dir + "/" + name, std::ios::binary) << content;
    }
    // The YAML text given, with $DIR standing for the scratch folder, as sub/map.yaml or at the
    // path given.
    std::string describe(std::string yaml, const std::string& name = "sub/map.yaml") {
        for (std::size_t at; (at = yaml.find("$DIR")) != std::string::npos;)
            yaml.replace(at, 4, dir);
        write(name, yaml);
        return dir + "/" + name;
    }
};

struct DescriptionCase {
    const char* name;
    std::string yaml;
    const char* cells;  // the map, or nullptr when refused
    // A fragment of the refusal; it may contain $DIR once, which the test replaces.
    const char* reason;
    // Whether a successful load must also give a notice; in the table this is so for the
    // descriptions with an origin.
    bool notice;
};

// With negate the image 0, 128, 255 has occupancies 0, 0.502 and 1, so ".XX" as unknown is
// blocked. A free_thresh of 0.7 alone is refused because it is compared with the default
// occupied_thresh. The image "map.yaml" names the description itself, a readable file that is no
// image.
const DescriptionCase DESCRIPTION_CASES[] = {
    {"relative_image_beside_the_file", "image: floor.pgm\n", "..X", "", false},
    {"relative_image_up_a_folder", "image: ../floor.pgm\n", "XX.", "", false},
    {"absolute_image", "image: $DIR/floor.pgm\n", "XX.", "", false},
    {"full_description",
     "image: ../floor.pgm\nresolution: 0.05\norigin: [-10.0, -10.0, 0.0]\n"
     "negate: 0\noccupied_thresh: 0.65\nfree_thresh: 0.196\n",
     "XX.", "", true},
    {"origin_alone", "image: ../floor.pgm\norigin: [0, 0, 0]\n", "XX.", "", true},
    {"negate_1", "image: ../floor.pgm\nnegate: 1\n", ".XX", "", false},
    {"negate_true", "image: ../floor.pgm\nnegate: true\n", ".XX", "", false},
    // 128 is occupancy 0.498: free below 0.5, blocked above 0.4.
    {"free_thresh_of_the_file", "image: ../floor.pgm\nfree_thresh: 0.5\noccupied_thresh: 0.6\n",
     "X..", "", false},
    {"occupied_thresh_of_the_file", "image: ../floor.pgm\noccupied_thresh: 0.4\n", "XX.", "",
     false},
    {"mode_scale", "image: ../floor.pgm\nmode: scale\n", "XX.", "", false},
    {"unknown_keys_ignored", "image: floor.pgm\nfloor_colour: grey\n", "..X", "", false},
    {"no_image", "resolution: 0.05\n", nullptr, "sub/map.yaml: no image key", false},
    {"image_not_a_name", "image: [a, b]\n", nullptr, "sub/map.yaml: image is not a file name",
     false},
    {"image_missing", "image: gone.pgm\n", nullptr,
     "sub/gone.pgm (the image of $DIR/sub/map.yaml): No such file or directory", false},
    {"image_a_folder", "image: ..\n", nullptr, "Is a directory", false},
    {"image_not_an_image", "image: map.yaml\n", nullptr, "not of any known type", false},
    {"occupied_thresh_above_1", "image: floor.pgm\noccupied_thresh: 1.5\n", nullptr,
     "sub/map.yaml: occupied_thresh 1.5 is outside 0..1", false},
    {"free_thresh_below_0", "image: floor.pgm\nfree_thresh: -0.1\n", nullptr,
     "free_thresh -0.1 is outside 0..1", false},
    {"free_thresh_nan", "image: floor.pgm\nfree_thresh: .nan\n", nullptr,
     "free_thresh nan is outside 0..1", false},
    {"free_thresh_above_occupied_thresh", "image: floor.pgm\nfree_thresh: 0.7\n", nullptr,
     "sub/map.yaml: free_thresh 0.7 is above occupied_thresh 0.65", false},
    {"threshold_not_a_number", "image: floor.pgm\noccupied_thresh: high\n", nullptr,
     "occupied_thresh is not a number", false},
    {"negate_2", "image: floor.pgm\nnegate: 2\n", nullptr, "negate is not 0 or 1", false},
    {"mode_raw", "image: floor.pgm\nmode: raw\n", nullptr, "mode raw is not supported", false},
    {"mode_unknown", "image: floor.pgm\nmode: fancy\n", nullptr, "mode is not trinary", false},
    {"not_yaml", "image: [floor.pgm\n", nullptr, "sub/map.yaml: not YAML: line ", false},
    {"not_yaml_binary", "\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR"s, nullptr, "sub/map.yaml: not ",
     false},
    {"a_list", "- image\n- floor.pgm\n", nullptr, "not a map-server description", false},
    {"empty", "", nullptr, "not a map-server description", false},
};

void PrintTo(const DescriptionCase& c, std::ostream* out) {
    *out << c.name;
}

// Description already derives from testing::Test, so the parameter is added through
// WithParamInterface; TestWithParam would bring in a second Test base.
class Described : public Description, public testing::WithParamInterface<DescriptionCase> {};

TEST_P(Described, ReadOrRefused) {
    const DescriptionCase& c = GetParam();
    const std::string path = describe(c.yaml);
    OccupancyMap map;
    // Starts non-empty so that the loader must clear it, both on a refusal and on a load with
    // nothing to report.
    std::string notice = "stale";
    const std::string reason = loadOccupancyMap(path, UnknownCells::Blocked, map, notice);
    if (c.cells) {
        EXPECT_EQ(reason, "");
        EXPECT_EQ(cellsOf(map), c.cells);
        EXPECT_EQ(notice.empty(), !c.notice) << notice;
        if (c.notice) {
            // The image is 3 pixels wide, and the notice must state the map's size in those terms.
            EXPECT_NE(notice.find("3 units on a side"), std::string::npos) << notice;
        }
    } else {
        std::string expected = c.reason;
        // The table is built before any scratch folder exists, so the path is filled in here. The
        // guard is needed because replace throws when given npos as its position.
        if (expected.find("$DIR") != std::string::npos)
            expected.replace(expected.find("$DIR"), 4, dir);
        EXPECT_NE(reason.find(expected), std::string::npos) << reason;
        EXPECT_TRUE(map.cells.empty());
        EXPECT_EQ(notice, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Described, testing::ValuesIn(DESCRIPTION_CASES),
                         [](const testing::TestParamInfo<DescriptionCase>& info) {
                             return std::string(info.param.name);
                         });

// The middle pixel, 128, lies between the default thresholds. It is written as free because of the
// flag passed in, yet still counted as unknown.
TEST_F(Description, ImageAloneTakesTheDefaultsAndTheUnknownFlag) {
    OccupancyMap map;
    std::string notice;
    ASSERT_EQ(loadOccupancyMap(dir + "/floor.pgm", UnknownCells::Free, map, notice), "");
    EXPECT_EQ(cellsOf(map), "X..");
    EXPECT_EQ(map.unknownCells, 1u);
    EXPECT_EQ(notice, "");
}

TEST_F(Description, SpecialAndOversizedFilesRefusedUnread) {
    // An ordinary open of a pipe for reading waits for a writer, and none ever comes here, so a
    // loader that did so would hang the test instead of failing it.
    ASSERT_EQ(mkfifo((dir + "/pipe.yaml").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo((dir + "/pipe.pgm").c_str(), 0644), 0);
    // Sparse: it takes no room on the disk.
    ASSERT_EQ(truncate((describe("", "huge.pgm")).c_str(), off_t(MAP_MAX_FILE_BYTES) + 1), 0);
    // The text before the padding is 18 bytes, so the file has 1048576 + 18 = 1048594, as the
    // reason below states. The padding is a YAML comment, leaving the length as the only ground
    // for refusal.
    const std::string yamlOverCap =
        describe("image: floor.pgm\n#" + std::string(1 << 20, 'x'), "long.yaml");
    // Built inside the test rather than as a static table, since the paths depend on the scratch
    // folder. The named_pipe.yaml entry is itself an ordinary file, and must be refused because of
    // the image it names.
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {dir + "/pipe.yaml", "pipe.yaml: not a regular file but a pipe"},
        {dir + "/pipe.pgm", "pipe.pgm: not a regular file but a pipe"},
        {describe("image: pipe.pgm\n", "named_pipe.yaml"), "pipe.pgm (the image of"},
        {dir + "/huge.pgm",
         "huge.pgm: file of 2147483648 bytes, longer than any map (2147483647 bytes at most)"},
        {yamlOverCap,
         "long.yaml: file of 1048594 bytes, longer than any map description (1048576 "
         "bytes at most)"},
        {dir + "/none.yml", "none.yml: No such file or directory"},
    };
    for (const auto& c : cases) {
        // A new map and notice for each path, so nothing carries over from one refusal to the
        // next.
        OccupancyMap map;
        std::string notice;
        const std::string reason = loadOccupancyMap(c.path, UnknownCells::Blocked, map, notice);
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.path << ": " << reason;
        EXPECT_TRUE(map.cells.empty());
    }
}

}  // namespace
