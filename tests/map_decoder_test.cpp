// The map decoder on small images made by tests/make-fixtures.sh (in MAP_FIXTURE_DIR): every
// format it reads must give the same 8-bit RGB, top row first, and every broken, foreign or
// oversized file must be refused with a reason and no pixels.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "image/map_decoder.h"
#include "image/regular_file.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string TOO_LARGE = "image larger than 16384 pixels on a side";
const std::string UNKNOWN_FORMAT = "Image not of any known type, or corrupt";
const std::string TRUNCATED = "file truncated: its pixel data ends early";

std::string fixturePath(const std::string& name) {
    return std::string(MAP_FIXTURE_DIR) + "/" + name;
}

Bytes fixture(const std::string& name) {
    std::ifstream in(fixturePath(name), std::ios::binary);
    if (!in) ADD_FAILURE() << "missing fixture " << fixturePath(name);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A decode whose pixels are freed with it. `map` starts out pointing at a byte it does not own,
// so a decoder that leaves it untouched on failure shows up as a non-null pointer.
struct Decode {
    std::string reason;
    DecodedMap map;

    Decode() { map.pixels = stale(); }
    Decode(const Decode&) = delete;
    Decode& operator=(const Decode&) = delete;
    ~Decode() {
        if (map.pixels != stale()) std::free(map.pixels);
    }
    static unsigned char* stale() {
        static unsigned char byte = 0;
        return &byte;
    }
    Bytes pixels() const {
        if (!map.pixels || map.pixels == stale()) return {};
        return Bytes(map.pixels, map.pixels + std::size_t(map.width) * map.height * 3);
    }
};

void decodeBytes(const Bytes& data, Decode& out) {
    out.reason = decodeMap(data.data(), data.size(), out.map);
}

void loadFile(const std::string& path, Decode& out) {
    out.reason = loadMapFile(path.c_str(), out.map);
}

// The expected RGB of raw samples with `channels` per pixel and `bytes` (1, or 2 most significant
// first) per sample: grey is replicated, alpha dropped as it is, 16-bit samples keep the high byte.
Bytes expectedRgb(const Bytes& raw, int channels, int bytes) {
    Bytes rgb;
    const std::size_t step = std::size_t(channels) * bytes;
    for (std::size_t at = 0; at + step <= raw.size(); at += step) {
        for (int c = 0; c < 3; ++c)
            rgb.push_back(raw[at + std::size_t(channels < 3 ? 0 : c) * bytes]);
    }
    return rgb;
}

std::string caseName(const std::string& file) {
    std::string name;
    for (char c : file) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

// ---- Images that decode ----

struct DecodeCase {
    const char* file;
    // Raw samples the image must decode to: the data a lossless file was written from, or for a
    // JPEG ImageMagick's decode of it as 8-bit RGB.
    const char* reference;
    int referenceChannels;
    int referenceBytes;
    int width;
    int height;
    // The file's own channel count as the decoder reports it.
    int channels;
    // Whether the decoder says the file's pixels carry alpha.
    bool alpha;
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.file;
}

class DecodesLikeReference : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodesLikeReference, SameRgbTopRowFirst) {
    const DecodeCase& c = GetParam();
    Bytes expected = expectedRgb(fixture(c.reference), c.referenceChannels, c.referenceBytes);
    ASSERT_EQ(expected.size(), std::size_t(c.width) * c.height * 3) << "reference " << c.reference;

    Decode got;
    loadFile(fixturePath(c.file), got);
    ASSERT_EQ(got.reason, "");
    ASSERT_NE(got.map.pixels, nullptr);
    EXPECT_EQ(got.map.width, c.width);
    EXPECT_EQ(got.map.height, c.height);
    EXPECT_EQ(got.map.channels, c.channels);
    EXPECT_EQ(got.map.alpha, c.alpha);
    Bytes pixels = got.pixels();
    ASSERT_EQ(pixels.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        std::size_t pixel = i / 3;
        ASSERT_EQ(int(pixels[i]), int(expected[i]))
            << "row " << pixel / c.width << " (from the top), column " << pixel % c.width
            << ", component " << i % 3;
    }
}

// The JPEG references come from ImageMagick reading through libjpeg with its defaults, the
// accurate integer IDCT and smooth chroma upsampling, as TurboJPEG decodes with no flags: the
// two agree to the byte. (A float or fast IDCT, or upsampling by replication, would not.)
const DecodeCase DECODE_CASES[] = {
    {"jpeg-baseline-420.jpg", "jpeg-baseline-420.jpg.rgb", 3, 1, 13, 9, 3, false},
    {"jpeg-baseline-444.jpg", "jpeg-baseline-444.jpg.rgb", 3, 1, 13, 9, 3, false},
    {"jpeg-baseline-422.jpg", "jpeg-baseline-422.jpg.rgb", 3, 1, 7, 5, 3, false},
    {"jpeg-progressive-420.jpg", "jpeg-progressive-420.jpg.rgb", 3, 1, 13, 9, 3, false},
    {"jpeg-grey.jpg", "jpeg-grey.jpg.rgb", 3, 1, 13, 9, 1, false},
    {"jpeg-progressive-grey.jpg", "jpeg-progressive-grey.jpg.rgb", 3, 1, 13, 9, 1, false},
    // Its reference is ImageMagick's own conversion of the CMYK samples to RGB; its fourth channel
    // is ink, not alpha.
    {"jpeg-cmyk.jpg", "jpeg-cmyk.jpg.rgb", 3, 1, 13, 9, 4, false},
    {"png-grey8.png", "gray-13x9.gray", 1, 1, 13, 9, 1, false},
    {"png-grey16.png", "gray16-7x5.gray", 1, 2, 7, 5, 1, false},
    {"png-rgb8.png", "rgb-13x9.rgb", 3, 1, 13, 9, 3, false},
    {"png-rgba8.png", "rgba-13x9.rgba", 4, 1, 13, 9, 4, true},
    {"png-palette.png", "rgb-13x9.rgb", 3, 1, 13, 9, 3, false},
    {"png-interlaced.png", "rgb-13x9.rgb", 3, 1, 13, 9, 3, false},
    {"png-rgb16.png", "rgb16-13x9.rgb", 3, 2, 13, 9, 3, false},
    {"png-rgba16.png", "rgba16-7x5.rgba", 4, 2, 7, 5, 4, true},
    {"bmp-rgb24.bmp", "rgb-13x9.rgb", 3, 1, 13, 9, 3, false},
    {"bmp-palette.bmp", "rgb-7x5.rgb", 3, 1, 7, 5, 3, false},
    {"tga-topleft.tga", "rgb-13x9.rgb", 3, 1, 13, 9, 3, false},
    {"tga-rle-bottomleft.tga", "rgb-7x5.rgb", 3, 1, 7, 5, 3, false},
    // Every PSD counts 4 channels, whatever the file holds; the fourth is alpha only where the file
    // has one beyond its colours.
    {"psd-rle.psd", "rgb-13x9.rgb", 3, 1, 13, 9, 4, false},
    {"psd-raw.psd", "rgb-7x5.rgb", 3, 1, 7, 5, 4, false},
    {"other.pgm", "gray-13x9.gray", 1, 1, 13, 9, 1, false},
};

INSTANTIATE_TEST_SUITE_P(Formats, DecodesLikeReference, testing::ValuesIn(DECODE_CASES),
                         [](const testing::TestParamInfo<DecodeCase>& info) {
                             return caseName(info.param.file);
                         });

// A BMP may store its rows top first, which its header says with a negative height.
TEST(MapDecoder, DecodesTopDownBmp) {
    Bytes bmp = fixture("bmp-rgb24.bmp");
    ASSERT_GT(bmp.size(), 54u);
    const int width = 13, height = 9, stride = (width * 3 + 3) / 4 * 4;
    const std::size_t offset = bmp[10] | bmp[11] << 8 | bmp[12] << 16 | std::size_t(bmp[13]) << 24;
    ASSERT_GE(bmp.size(), offset + std::size_t(stride) * height);
    Bytes flipped(bmp.begin(), bmp.begin() + offset);
    for (int row = height - 1; row >= 0; --row) {
        auto start = bmp.begin() + offset + std::size_t(row) * stride;
        flipped.insert(flipped.end(), start, start + stride);
    }
    const std::uint32_t negated = std::uint32_t(-height);
    for (int i = 0; i < 4; ++i) flipped[22 + i] = std::uint8_t(negated >> (8 * i));

    Decode got;
    decodeBytes(flipped, got);
    ASSERT_EQ(got.reason, "");
    EXPECT_EQ(got.map.width, width);
    EXPECT_EQ(got.map.height, height);
    EXPECT_EQ(got.pixels(), fixture("rgb-13x9.rgb"));
}

// Asked for RGBA, each format gives the same colours with the file's alpha, or 255 where the file
// has none.
TEST(MapDecoder, DecodesRgbaWithTheFilesAlpha) {
    struct RgbaCase {
        const char* file;
        const char* rgbReference;
        // Raw RGBA the alpha comes from, or null for an opaque file.
        const char* alphaReference;
    };
    const RgbaCase cases[] = {{"png-rgba8.png", "rgba-13x9.rgba", "rgba-13x9.rgba"},
                              {"png-rgb8.png", "rgb-13x9.rgb", nullptr},
                              {"jpeg-baseline-444.jpg", "jpeg-baseline-444.jpg.rgb", nullptr},
                              {"tga-topleft.tga", "rgb-13x9.rgb", nullptr},
                              {"bmp-rgb24.bmp", "rgb-13x9.rgb", nullptr},
                              {"psd-rle.psd", "rgb-13x9.rgb", nullptr}};
    for (const RgbaCase& c : cases) {
        SCOPED_TRACE(c.file);
        Bytes rgbRaw = fixture(c.rgbReference);
        Bytes rgb = expectedRgb(rgbRaw, c.alphaReference ? 4 : 3, 1);
        Bytes alpha = c.alphaReference ? fixture(c.alphaReference) : Bytes{};
        Decode got;
        got.reason = loadMapFile(fixturePath(c.file).c_str(), got.map, 4);
        ASSERT_EQ(got.reason, "");
        const std::size_t pixelCount = std::size_t(got.map.width) * got.map.height;
        ASSERT_EQ(pixelCount * 3, rgb.size());
        for (std::size_t i = 0; i < pixelCount; ++i) {
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(int(got.map.pixels[i * 4 + k]), int(rgb[i * 3 + k])) << "pixel " << i;
            ASSERT_EQ(int(got.map.pixels[i * 4 + 3]),
                      c.alphaReference ? int(alpha[i * 4 + 3]) : 255)
                << "pixel " << i;
        }
    }
    Decode wrong;
    const Bytes png = fixture("png-rgb8.png");
    wrong.reason = decodeMap(png.data(), png.size(), wrong.map, 2);
    EXPECT_NE(wrong.reason, "");
    EXPECT_EQ(wrong.map.pixels, nullptr);
}

// PBM, PGM, PPM and PAM: grey spread over red, green and blue, samples of more than 8 bits
// scaled to 8 (rounded, not cut to their high byte), and alpha only where the file has it.
TEST(MapDecoder, DecodesPnmToRgbaWithItsAlpha) {
    using namespace std::string_literals;
    struct PnmCase {
        const char* name;
        std::string data;
        int channels;
        bool alpha;
        Bytes rgba;
    };
    const PnmCase cases[] = {
        {"plain pbm, 1 white", "P1\n2 1\n1 0\n", 1, false, {0, 0, 0, 255, 255, 255, 255, 255}},
        {"raw pbm", "P4\n2 1\n\x40"s, 1, false, {255, 255, 255, 255, 0, 0, 0, 255}},
        {"plain pgm of maxval 3",
         "P2\n2 1\n3\n1 3\n",
         1,
         false,
         {85, 85, 85, 255, 255, 255, 255, 255}},
        {"raw ppm", "P6\n1 1\n255\n\x01\x80\xfe"s, 3, false, {1, 128, 254, 255}},
        {"16-bit pgm", "P5\n1 1\n65535\n\xff\x00"s, 1, false, {254, 254, 254, 255}},
        {"pam grey with alpha",
         "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 2\nMAXVAL 255\nTUPLTYPE GRAYSCALE_ALPHA\nENDHDR\n\x10\x20"s,
         2,
         true,
         {16, 16, 16, 32}},
        {"pam rgb with alpha",
         "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n\x01\x02\x03\x04"s,
         4,
         true,
         {1, 2, 3, 4}},
    };
    for (const PnmCase& c : cases) {
        SCOPED_TRACE(c.name);
        Decode got;
        const Bytes data(c.data.begin(), c.data.end());
        got.reason = decodeMap(data.data(), data.size(), got.map, 4);
        ASSERT_EQ(got.reason, "");
        EXPECT_EQ(got.map.channels, c.channels);
        EXPECT_EQ(got.map.alpha, c.alpha);
        ASSERT_EQ(std::size_t(got.map.width) * got.map.height * 4, c.rgba.size());
        EXPECT_EQ(Bytes(got.map.pixels, got.map.pixels + c.rgba.size()), c.rgba);
    }
}

// ---- Images refused ----

Bytes cut(Bytes data, std::size_t length) {
    data.resize(std::min(length, data.size()));
    return data;
}

Bytes text(const char* content) {
    return Bytes(content, content + std::strlen(content));
}

Bytes patched(Bytes data, std::size_t at, std::initializer_list<std::uint8_t> bytes) {
    if (at + bytes.size() > data.size()) {
        ADD_FAILURE() << "patch beyond the data";
        return data;
    }
    std::copy(bytes.begin(), bytes.end(), data.begin() + at);
    return data;
}

std::size_t jpegMarker(const Bytes& jpeg, std::initializer_list<std::uint8_t> kinds) {
    for (std::size_t i = 2; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF)
            for (std::uint8_t kind : kinds)
                if (jpeg[i + 1] == kind) return i;
    ADD_FAILURE() << "no such JPEG marker";
    return 0;
}

// The frame header of a JPEG: FF Cn, length, precision, height, width, components...
std::size_t jpegFrame(const Bytes& jpeg) {
    return jpegMarker(jpeg, {0xC0, 0xC2});
}

Bytes be16(int v) {
    return {std::uint8_t(v >> 8), std::uint8_t(v)};
}

Bytes jpegSized(const char* file, int width, int height) {
    Bytes jpeg = fixture(file);
    std::size_t frame = jpegFrame(jpeg);
    Bytes h = be16(height), w = be16(width);
    return patched(jpeg, frame + 5, {h[0], h[1], w[0], w[1]});
}

Bytes pngSized(std::uint32_t width, std::uint32_t height) {
    auto b = [](std::uint32_t v, int shift) { return std::uint8_t(v >> shift); };
    return patched(fixture("png-rgb8.png"), 16,
                   {b(width, 24), b(width, 16), b(width, 8), b(width, 0), b(height, 24),
                    b(height, 16), b(height, 8), b(height, 0)});
}

Bytes tgaSized(int width, int height) {
    return patched(fixture("tga-topleft.tga"), 12,
                   {std::uint8_t(width), std::uint8_t(width >> 8), std::uint8_t(height),
                    std::uint8_t(height >> 8)});
}

Bytes bmpSized(std::int32_t width, std::int32_t height) {
    auto b = [](std::int32_t v, int shift) { return std::uint8_t(std::uint32_t(v) >> shift); };
    return patched(fixture("bmp-rgb24.bmp"), 18,
                   {b(width, 0), b(width, 8), b(width, 16), b(width, 24), b(height, 0),
                    b(height, 8), b(height, 16), b(height, 24)});
}

Bytes psdSized(std::uint32_t width, std::uint32_t height) {
    auto b = [](std::uint32_t v, int shift) { return std::uint8_t(v >> shift); };
    return patched(fixture("psd-rle.psd"), 14,
                   {b(height, 24), b(height, 16), b(height, 8), b(height, 0), b(width, 24),
                    b(width, 16), b(width, 8), b(width, 0)});
}

struct RefusedCase {
    const char* name;
    std::function<Bytes()> data;
    // The exact reason, or null for any reason but the size limit's (a file that is merely
    // damaged must not be reported as too large).
    const char* reason;
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class Refused : public testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, WithReasonAndNoPixels) {
    const RefusedCase& c = GetParam();
    Decode got;
    decodeBytes(c.data(), got);
    EXPECT_EQ(got.map.pixels, nullptr);
    ASSERT_NE(got.reason, "") << "decoded as " << got.map.width << " x " << got.map.height;
    if (c.reason)
        EXPECT_EQ(got.reason, c.reason);
    else
        EXPECT_NE(got.reason, TOO_LARGE);
}

const RefusedCase DAMAGED[] = {
    {"junk", [] { return Bytes{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}; },
     UNKNOWN_FORMAT.c_str()},
    {"empty", [] { return Bytes{}; }, UNKNOWN_FORMAT.c_str()},
    {"empty_file", [] { return fixture("empty.bin"); }, UNKNOWN_FORMAT.c_str()},
    {"jpeg_start_of_image_only",
     [] {
         return Bytes{0xFF, 0xD8};
     },
     nullptr},
    {"jpeg_cut_in_tables", [] { return cut(fixture("jpeg-baseline-420.jpg"), 30); }, nullptr},
    {"jpeg_cut_before_scan",
     [] {
         Bytes jpeg = fixture("jpeg-baseline-420.jpg");
         return cut(jpeg, jpegMarker(jpeg, {0xDA}));
     },
     nullptr},
    {"jpeg_precision_12",
     [] {
         Bytes jpeg = fixture("jpeg-baseline-420.jpg");
         return patched(jpeg, jpegFrame(jpeg) + 4, {12});
     },
     nullptr},
    {"jpeg_height_0", [] { return jpegSized("jpeg-baseline-420.jpg", 13, 0); }, nullptr},
    {"jpeg_bogus_sampling",
     [] {
         Bytes jpeg = fixture("jpeg-baseline-420.jpg");
         return patched(jpeg, jpegFrame(jpeg) + 11, {0x55});
     },
     nullptr},
    {"jpeg_lossless_process",
     [] {
         Bytes jpeg = fixture("jpeg-baseline-420.jpg");
         return patched(jpeg, jpegFrame(jpeg) + 1, {0xC3});
     },
     nullptr},
    // The first quantisation table's marker destroyed: libjpeg first warns of stray bytes, then
    // fails for want of the table. The failure is still a failure.
    {"jpeg_quantisation_table_lost",
     [] {
         Bytes jpeg = fixture("jpeg-baseline-420.jpg");
         return patched(jpeg, jpegMarker(jpeg, {0xDB}) + 1, {0x01});
     },
     nullptr},
    {"png_cut_in_header", [] { return cut(fixture("png-rgb8.png"), 20); }, nullptr},
    {"png_cut_in_half",
     [] {
         Bytes png = fixture("png-rgb8.png");
         return cut(png, png.size() / 2);
     },
     nullptr},
    {"bmp_width_0", [] { return bmpSized(0, 9); }, nullptr},
    {"gif", [] { return fixture("other.gif"); }, UNKNOWN_FORMAT.c_str()},
    {"plain_pgm_cut_in_its_pixels", [] { return text("P2\n3 2\n255\n0 9 99 255 0"); },
     TRUNCATED.c_str()},
    {"pgm_claiming_16384x16384", [] { return text("P5\n16384 16384\n255\nab"); },
     TRUNCATED.c_str()},
    {"pgm_16385_wide", [] { return text("P5\n16385 1\n255\n"); }, TOO_LARGE.c_str()},
    {"pam_of_depth_5",
     [] { return text("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 5\nMAXVAL 255\nENDHDR\nabcde"); }, nullptr},
    {"hdr", [] { return fixture("other.hdr"); }, UNKNOWN_FORMAT.c_str()},
};

INSTANTIATE_TEST_SUITE_P(Damaged, Refused, testing::ValuesIn(DAMAGED),
                         [](const testing::TestParamInfo<RefusedCase>& info) {
                             return std::string(info.param.name);
                         });

// Headers claiming more than 16384 pixels on a side are refused before any pixel is decoded.
// Under AddressSanitizer an attempt to allocate such a map would end the test.
const RefusedCase OVERSIZED[] = {
    {"png_16385x1", [] { return fixture("png-16385x1.png"); }, TOO_LARGE.c_str()},
    {"png_20000x10", [] { return pngSized(20000, 10); }, TOO_LARGE.c_str()},
    {"png_10x20000", [] { return pngSized(10, 20000); }, TOO_LARGE.c_str()},
    {"png_100000x100000", [] { return pngSized(100000, 100000); }, TOO_LARGE.c_str()},
    {"jpeg_1x16385", [] { return fixture("jpeg-1x16385.jpg"); }, TOO_LARGE.c_str()},
    {"jpeg_20000x10", [] { return jpegSized("jpeg-baseline-420.jpg", 20000, 10); },
     TOO_LARGE.c_str()},
    {"jpeg_65500x65500", [] { return jpegSized("jpeg-progressive-420.jpg", 65500, 65500); },
     TOO_LARGE.c_str()},
    {"tga_16385x1", [] { return fixture("tga-16385x1.tga"); }, TOO_LARGE.c_str()},
    {"tga_20000x10", [] { return tgaSized(20000, 10); }, TOO_LARGE.c_str()},
    {"tga_65535x65535", [] { return tgaSized(65535, 65535); }, TOO_LARGE.c_str()},
    {"bmp_20000x10", [] { return bmpSized(20000, 10); }, TOO_LARGE.c_str()},
    {"bmp_top_down_10x20000", [] { return bmpSized(10, -20000); }, TOO_LARGE.c_str()},
    {"psd_20000x10", [] { return psdSized(20000, 10); }, TOO_LARGE.c_str()},
    {"psd_100000x100000", [] { return psdSized(100000, 100000); }, TOO_LARGE.c_str()},
};

INSTANTIATE_TEST_SUITE_P(Oversized, Refused, testing::ValuesIn(OVERSIZED),
                         [](const testing::TestParamInfo<RefusedCase>& info) {
                             return std::string(info.param.name);
                         });

// A file that ends before its pixels do, or whose bytes are too few for the pixels its header
// claims however they are compressed, is truncated. Claimed sizes are refused before the pixels
// are allocated: under AddressSanitizer a 16384 x 16384 map would be.
Bytes cutBy(const char* file, std::size_t bytes) {
    Bytes data = fixture(file);
    return cut(data, data.size() - std::min(bytes, data.size()));
}

const RefusedCase TRUNCATED_FILES[] = {
    {"jpeg_cut_in_its_scan",
     [] {
         Bytes jpeg = fixture("jpeg-progressive-420.jpg");
         return cut(jpeg, jpegMarker(jpeg, {0xDA}) + 40);
     },
     TRUNCATED.c_str()},
    {"jpeg_without_its_end_marker", [] { return cutBy("jpeg-baseline-444.jpg", 2); },
     TRUNCATED.c_str()},
    {"jpeg_claiming_16384x16384", [] { return jpegSized("jpeg-baseline-420.jpg", 16384, 16384); },
     TRUNCATED.c_str()},
    {"png_cut_in_its_image_data",
     [] {
         Bytes png = fixture("png-rgb8.png");
         return cut(png, png.size() / 2);
     },
     TRUNCATED.c_str()},
    {"png_claiming_16384x16384", [] { return pngSized(16384, 16384); }, TRUNCATED.c_str()},
    {"bmp_cut_by_a_row", [] { return cutBy("bmp-rgb24.bmp", 40); }, TRUNCATED.c_str()},
    {"pgm_cut_by_a_byte", [] { return cutBy("other.pgm", 1); }, TRUNCATED.c_str()},
    {"bmp_palette_cut_by_a_byte", [] { return cutBy("bmp-palette.bmp", 4); }, TRUNCATED.c_str()},
    {"bmp_claiming_16384x16384", [] { return bmpSized(16384, 16384); }, TRUNCATED.c_str()},
    {"tga_cut_by_a_pixel", [] { return cutBy("tga-topleft.tga", 3); }, TRUNCATED.c_str()},
    {"tga_run_length_cut_by_a_byte", [] { return cutBy("tga-rle-bottomleft.tga", 1); },
     TRUNCATED.c_str()},
    {"tga_claiming_16384x16384", [] { return tgaSized(16384, 16384); }, TRUNCATED.c_str()},
    {"tga_header_alone_claiming_16384x16384", [] { return cut(tgaSized(16384, 16384), 17); },
     TRUNCATED.c_str()},
    {"tga_run_length_claiming_16384x16384", [] { return patched(tgaSized(16384, 16384), 2, {10}); },
     TRUNCATED.c_str()},
    {"psd_raw_cut_by_a_byte", [] { return cutBy("psd-raw.psd", 1); }, TRUNCATED.c_str()},
    {"psd_run_length_cut_by_two_bytes", [] { return cutBy("psd-rle.psd", 2); }, TRUNCATED.c_str()},
    {"psd_cut_in_its_header", [] { return cut(fixture("psd-raw.psd"), 20); }, TRUNCATED.c_str()},
    {"psd_claiming_16384x16384", [] { return psdSized(16384, 16384); }, TRUNCATED.c_str()},
};

INSTANTIATE_TEST_SUITE_P(Truncated, Refused, testing::ValuesIn(TRUNCATED_FILES),
                         [](const testing::TestParamInfo<RefusedCase>& info) {
                             return std::string(info.param.name);
                         });

// Files that end where their pixels do, or hold more than the pixels need, still load.
TEST(MapDecoder, LoadsWhatTheHeaderDeclares) {
    struct Whole {
        const char* name;
        std::function<Bytes()> data;
        const char* reference;
    };
    const Whole cases[] = {
        // Writers may leave out the padding of a BMP's last row.
        {"bmp without its last padding", [] { return cutBy("bmp-rgb24.bmp", 1); }, "rgb-13x9.rgb"},
        {"tga with bytes after its pixels",
         [] {
             Bytes tga = fixture("tga-topleft.tga");
             tga.insert(tga.end(), 100, 0x55);
             return tga;
         },
         "rgb-13x9.rgb"},
    };
    for (const Whole& c : cases) {
        SCOPED_TRACE(c.name);
        Decode got;
        decodeBytes(c.data(), got);
        ASSERT_EQ(got.reason, "");
        EXPECT_EQ(got.pixels(), fixture(c.reference));
    }
}

// A 1 x 1 PNG with half a gigabyte of compressed zeros after its one row is read as its row:
// nothing past the declared image is inflated.
TEST(MapDecoder, PngInflatingPastItsSizeIsReadToItsSizeOnly) {
    Decode got;
    loadFile(fixturePath("png-1x1-inflating.png"), got);
    ASSERT_EQ(got.reason, "");
    EXPECT_EQ(got.map.width, 1);
    EXPECT_EQ(got.map.height, 1);
    EXPECT_EQ(got.pixels(), (Bytes{0, 0, 0}));
}

// The merged image of a PSD with transparency is stored over white; the colour itself is found
// again from the alpha. Greys too dark to lie under that white come out black, not wrapped.
TEST(MapDecoder, PsdWhiteMatteIsRemovedWithinRange) {
    Decode got;
    got.reason = loadMapFile(fixturePath("psd-rgba-matte.psd").c_str(), got.map, 4);
    ASSERT_EQ(got.reason, "");
    ASSERT_EQ(got.map.width, 4);
    ASSERT_EQ(got.map.height, 1);
    // (250 - 255 (1 - 48 / 255)) / (48 / 255) = 228.4.
    const Bytes expected = {0, 0, 0, 48, 0, 0, 0, 48, 0, 0, 0, 48, 228, 228, 228, 48};
    EXPECT_EQ(Bytes(got.map.pixels, got.map.pixels + 16), expected);
    EXPECT_TRUE(got.map.alpha);
}

// Exactly 16384 pixels on a side is still a map.
TEST(MapDecoder, AcceptsTheLargestEdge) {
    struct Edge {
        const char* file;
        int width, height, tolerance;
    };
    const Edge edges[] = {{"png-16384x1.png", 16384, 1, 0},
                          {"tga-16384x1.tga", 16384, 1, 0},
                          {"jpeg-1x16384.jpg", 1, 16384, 2}};
    for (const Edge& e : edges) {
        SCOPED_TRACE(e.file);
        Decode got;
        loadFile(fixturePath(e.file), got);
        ASSERT_EQ(got.reason, "");
        EXPECT_EQ(got.map.width, e.width);
        EXPECT_EQ(got.map.height, e.height);
        // Every pixel is the colour the image was filled with, #204080.
        Bytes pixels = got.pixels();
        const int fill[3] = {0x20, 0x40, 0x80};
        int worst = 0;
        for (std::size_t i = 0; i < pixels.size(); ++i)
            worst = std::max(worst, std::abs(int(pixels[i]) - fill[i % 3]));
        EXPECT_LE(worst, e.tolerance);
    }
}

// A progressive JPEG may hold any number of scans, each a pass over the whole image: a few
// hundred bytes of empty scans would cost minutes on a large map. Past libjpeg-turbo's limit of
// 500 scans the file is refused; a handful still loads.
TEST(MapDecoder, ProgressiveJpegWithTooManyScansIsRefused) {
    // Tables and a progressive frame header for 16 x 16 pixels in three components.
    const Bytes header = {
        0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00,
        0x01, 0x00, 0x01, 0x00, 0x00, 0xFF, 0xDB, 0x00, 0x43, 0x00, 0x03, 0x02, 0x02, 0x03, 0x02,
        0x02, 0x03, 0x03, 0x03, 0x03, 0x04, 0x03, 0x03, 0x04, 0x05, 0x08, 0x05, 0x05, 0x04, 0x04,
        0x05, 0x0A, 0x07, 0x07, 0x06, 0x08, 0x0C, 0x0A, 0x0C, 0x0C, 0x0B, 0x0A, 0x0B, 0x0B, 0x0D,
        0x0E, 0x12, 0x10, 0x0D, 0x0E, 0x11, 0x0E, 0x0B, 0x0B, 0x10, 0x16, 0x10, 0x11, 0x13, 0x14,
        0x15, 0x15, 0x15, 0x0C, 0x0F, 0x17, 0x18, 0x16, 0x14, 0x18, 0x12, 0x14, 0x15, 0x14, 0xFF,
        0xDB, 0x00, 0x43, 0x01, 0x03, 0x04, 0x04, 0x05, 0x04, 0x05, 0x09, 0x05, 0x05, 0x09, 0x14,
        0x0D, 0x0B, 0x0D, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14,
        0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14,
        0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14,
        0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0xFF, 0xC2, 0x00, 0x11, 0x08, 0x00, 0x10,
        0x00, 0x10, 0x03, 0x01, 0x11, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0xFF, 0xC4, 0x00,
        0x15, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x07, 0xFF, 0xC4, 0x00, 0x16, 0x01, 0x01, 0x01, 0x01, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x07,
    };
    // A scan of the first DC pass of all three components, with no coded data.
    const Bytes emptyScan = {0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00,
                             0x02, 0x10, 0x03, 0x10, 0x00, 0x00, 0x01};
    auto withScans = [&](int scans) {
        Bytes jpeg = header;
        for (int i = 0; i < scans; ++i) jpeg.insert(jpeg.end(), emptyScan.begin(), emptyScan.end());
        jpeg.push_back(0xFF);
        jpeg.push_back(0xD9);
        return jpeg;
    };
    Decode few;
    decodeBytes(withScans(10), few);
    EXPECT_EQ(few.reason, "");
    EXPECT_EQ(few.map.width, 16);
    EXPECT_EQ(few.map.height, 16);

    Decode many;
    decodeBytes(withScans(600), many);
    EXPECT_NE(many.reason, "");
    EXPECT_NE(many.reason, TOO_LARGE);
    EXPECT_EQ(many.map.pixels, nullptr);
}

// A deflate block of the reserved type makes the PNG decoder fail without giving a reason; the
// failure still needs one, since it is printed.
TEST(MapDecoder, PngFailingWithoutAReasonStillGetsOne) {
    const Bytes png = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D,
                       0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
                       0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00,
                       0x03, 0x49, 0x44, 0x41, 0x54, 0x78, 0x01, 0x07, 0x24, 0x57, 0xD3, 0xA8,
                       0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    Decode got;
    decodeBytes(png, got);
    EXPECT_NE(got.reason, "");
    EXPECT_EQ(got.map.pixels, nullptr);
}

// ---- Files that cannot be read ----

// Files that cannot be read give the system's reason. Only a regular file no longer than any map
// is read at all: a pipe with no writer, a device that never ends and a huge sparse file are
// refused at once, before a byte of them is read.
TEST(MapDecoder, UnreadableFilesGiveTheirReason) {
    const std::string dir = testing::TempDir() + "map-decoder-special-" + std::to_string(getpid());
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    const std::string fifo = dir + "/fifo", sparse = dir + "/sparse";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    { std::ofstream create(sparse); }
    ASSERT_EQ(truncate(sparse.c_str(), off_t(MAP_MAX_FILE_BYTES) + 1), 0);
    struct Unreadable {
        std::string path;
        std::string reason;
    };
    const Unreadable files[] = {
        {fixturePath("no-such-map.png"), "No such file or directory"},
        {MAP_FIXTURE_DIR, "Is a directory"},
        {fifo, "not a regular file but a pipe"},
        {"/dev/zero", "not a regular file but a character device"},
        {sparse, "file of 2147483648 bytes, longer than any map (2147483647 bytes at most)"},
    };
    for (const Unreadable& f : files) {
        SCOPED_TRACE(f.path);
        Decode got;
        loadFile(f.path, got);
        EXPECT_EQ(got.reason, f.reason);
        EXPECT_EQ(got.map.pixels, nullptr);
    }
    unlink(fifo.c_str());
    unlink(sparse.c_str());
    rmdir(dir.c_str());
}

// A file may hold more than fstat said when it was opened: one that grows while it is read, or
// one under /proc, whose length is always given as 0 and whose bytes are made as they are read.
// Such a file is read up to the bound and no further, whatever fstat said.
TEST(RegularFile, HoldingMoreThanItsStatIsReadToTheBoundOnly) {
    const char* const path = "/proc/self/cmdline";
    struct stat status;
    ASSERT_EQ(stat(path, &status), 0);
    ASSERT_EQ(status.st_size, 0);
    std::vector<unsigned char> whole;
    ASSERT_EQ(readRegularFile(path, MAP_MAX_FILE_BYTES, "map", whole), "");
    const std::size_t length = whole.size();
    ASSERT_GT(length, 8u);
    for (const std::size_t limit : {length, length + 1, 2 * length}) {
        std::vector<unsigned char> bytes;
        EXPECT_EQ(readRegularFile(path, limit, "map", bytes), "") << "bound " << limit;
        EXPECT_EQ(bytes, whole) << "bound " << limit;
    }
    for (const std::size_t limit : {length - 1, length - 2, length / 2 + 1, std::size_t(1)}) {
        std::vector<unsigned char> bytes;
        EXPECT_EQ(readRegularFile(path, limit, "map", bytes),
                  "file longer than any map (" + std::to_string(limit) + " bytes at most)");
        EXPECT_TRUE(bytes.empty()) << "bound " << limit;
    }
}

// No buffer is no data, whatever length comes with it.
TEST(MapDecoder, NoBufferIsAnEmptyFile) {
    Decode got;
    got.reason = decodeMap(nullptr, 1000, got.map);
    EXPECT_EQ(got.reason, UNKNOWN_FORMAT);
    EXPECT_EQ(got.map.pixels, nullptr);
}

}  // namespace
