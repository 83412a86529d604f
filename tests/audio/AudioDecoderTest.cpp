/*
 * Runs the audio decoder and the sound engine's loaders on real fixture files and on small files
 * built in a temporary folder. The decoder tests open a file, compare its reported properties with
 * known ones, then read 16-bit samples to the end and measure tone and level. Others cover
 * seeking, files recognised by content instead of name, damaged or misleading headers, and the
 * reasons printed on refusal. The loader tests check the OpenAL format and byte counts, where
 * 8-bit WAV data keeps its stored width.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/linux/AudioDecoder.h"
#include "audio/linux/KAOpenALSupport.h"
#include "support/AudioTestSupport.h"
#include "support/TempFolder.h"

using namespace KiteAudio;
using kite::test::audioFixture;

namespace {

// Reads from the current position until read() returns zero or less, so an error looks the same as
// the end; callers compare the size to notice a short result. The decoder must be open, as the
// block is sized from its channel count.
std::vector<int16_t> readAll(AudioDecoder& decoder)
{
    std::vector<int16_t> all;
    std::vector<int16_t> block(1000 * static_cast<size_t>(decoder.channels()));
    for (;;) {
        const int64_t got = decoder.read(block.data(), 1000);
        if (got <= 0)
            break;
        // read() counts frames while the vector holds interleaved samples: a last block of 25
        // stereo frames adds 50 values. Appending the whole block would bring in stale samples
        // from the round before.
        all.insert(all.end(), block.begin(), block.begin() + got * decoder.channels());
    }
    return all;
}

// Frequencies the fixture script wrote into the first and the last channel.
struct FileCase
{
    const char* name;
    int rate;
    int channels;
    // Counted per channel, so a stereo file yields twice this many samples.
    int64_t frames;
    double firstTone;
    double lastTone;
    // Sample width as stored in a WAV file; 0 for the other formats.
    int waveBits;
};

// The lengths are half a second, apart from sine_stereo_16.wav with a quarter; 5512 is half of
// 11025 rounded down. Only the two rows with 440 and 880 can reveal swapped channels.
const FileCase kFiles[] = {
    {"sine_mono_16.wav", 22050, 1, 11025, 440, 440, 16}, {"sine_stereo_16.wav", 44100, 2, 11025, 440, 880, 16},
    {"sine_mono_8.wav", 11025, 1, 5512, 440, 440, 8},    {"sine_stereo_8.wav", 8000, 2, 4000, 440, 440, 8},
    {"sine.ogg", 44100, 1, 22050, 440, 440, 0},          {"sine.flac", 48000, 2, 24000, 440, 880, 0},
    {"sine.mp3", 44100, 1, 22050, 440, 440, 0},
};

TEST(AudioDecoder, ReadsRateChannelsFramesAndToneOfEachFormat)
{
    for (const FileCase& c : kFiles) {
        SCOPED_TRACE(c.name);
        AudioDecoder decoder;
        ASSERT_TRUE(decoder.open(audioFixture(c.name)));
        EXPECT_EQ(decoder.sampleRate(), c.rate);
        EXPECT_EQ(decoder.channels(), c.channels);
        // Exact for the lossy formats too: the MP3 must report 22050 frames, with no encoder
        // padding counted.
        EXPECT_EQ(decoder.frames(), c.frames);
        EXPECT_EQ(decoder.waveBits(), c.waveBits);
        const std::vector<int16_t> pcm = readAll(decoder);
        EXPECT_EQ(static_cast<int64_t>(pcm.size()), c.frames * c.channels) << "frames read";
        // Lossy codecs smear the first milliseconds; the tone itself must survive.
        EXPECT_NEAR(kite::test::toneFrequency(pcm, c.channels, 0, c.rate), c.firstTone, c.firstTone * 0.02);
        // For mono this measures channel 0 again. Two percent of 440 Hz allows 8.8 Hz either way.
        EXPECT_NEAR(kite::test::toneFrequency(pcm, c.channels, c.channels - 1, c.rate), c.lastTone, c.lastTone * 0.02);
        // Also catches 8-bit data that was not scaled up to 16 bits, since that would peak near
        // 127.
        EXPECT_GT(kite::test::peakLevel(pcm), 15000);
    }
}

TEST(AudioDecoder, SeekLandsOnTheSameSamplesAsReadingThere)
{
    for (const char* name :
         {"sine_stereo_16.wav", "sine_mono_8.wav", "sine.flac", "sine.ogg", "sine.aac", "sine.m4a"}) {
        SCOPED_TRACE(name);
        AudioDecoder decoder;
        ASSERT_TRUE(decoder.open(audioFixture(name)));
        // The full read is the reference for the samples below. It also leaves the decoder at its
        // end, so the seek has to recover from there and go backwards.
        const std::vector<int16_t> all = readAll(decoder);
        const int channels = decoder.channels();
        const int64_t at = decoder.frames() / 3;
        ASSERT_TRUE(decoder.seek(at));
        std::vector<int16_t> part(64 * static_cast<size_t>(channels));
        ASSERT_EQ(decoder.read(part.data(), 64), 64);
        // Compared exactly, even for lossy formats, because both sides come from the same decoder.
        // In sine_stereo_16.wav the seek goes to frame 11025 / 3 = 3675, which is sample 7350 of
        // the full read.
        for (size_t i = 0; i < part.size(); ++i)
            ASSERT_EQ(part[i], all[static_cast<size_t>(at * channels) + i]) << "sample " << i;
        ASSERT_TRUE(decoder.seek(0));
        ASSERT_EQ(decoder.read(part.data(), 64), 64);
        EXPECT_EQ(part[0], all[0]);
        EXPECT_FALSE(decoder.seek(-1));
    }
}

// AAC is told by its bytes: the same streams under names that say otherwise decode alike, and a
// name that says AAC does not make text sound.
TEST(AudioDecoder, AacInAdtsAndMp4DecodesToItsToneWhateverItsName)
{
    kite::test::TempFolder folder;
    // Writes a fixture's bytes under another name and returns the new path. If the fixture cannot
    // be opened, the copy is empty and the open() that follows fails the test.
    auto copy = [&](const char* from, const char* to) {
        std::FILE* in = std::fopen(audioFixture(from).c_str(), "rb");
        std::string bytes;
        char chunk[4096];
        for (size_t got; in && (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;)
            bytes.append(chunk, got);
        if (in)
            std::fclose(in);
        return folder.write(to, bytes);
    };
    const struct
    {
        std::string path;
        int rate;
        int channels;
    } cases[] = {
        {audioFixture("sine.aac"), 44100, 1},
        {audioFixture("sine.m4a"), 48000, 2},
        {copy("sine.aac", "effect.wav"), 44100, 1},
        {copy("sine.m4a", "music.mp3"), 48000, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        AudioDecoder decoder;
        ASSERT_TRUE(decoder.open(c.path));
        EXPECT_EQ(decoder.sampleRate(), c.rate);
        EXPECT_EQ(decoder.channels(), c.channels);
        // Holds for the copy named effect.wav as well: the width follows the content, not the
        // extension.
        EXPECT_EQ(decoder.waveBits(), 0);
        const std::vector<int16_t> pcm = readAll(decoder);
        EXPECT_EQ(static_cast<int64_t>(pcm.size()), decoder.frames() * c.channels) << "the count is exact";
        // Half a second, plus at most the encoder's priming and padding frames.
        EXPECT_GE(decoder.frames(), c.rate / 2 - 1024);
        // An AAC frame usually holds 1024 samples, so at 48000 Hz the count may lie between 22976
        // and 27072.
        EXPECT_LE(decoder.frames(), c.rate / 2 + 3 * 1024);
        for (int channel = 0; channel < c.channels; ++channel)
            EXPECT_NEAR(kite::test::toneFrequency(pcm, c.channels, channel, c.rate), 440.0, 440.0 * 0.02);
        // One eighth of full scale is about 4096, so 3000 leaves some room for coding loss.
        EXPECT_GT(kite::test::peakLevel(pcm), 3000); // ffmpeg's sine source plays at 1/8 of full scale
    }

    testing::internal::CaptureStdout();
    AudioDecoder decoder;
    EXPECT_FALSE(decoder.open(copy("not_audio.ogg", "click.aac")));
    const std::string cut = folder.write("cut.aac", std::string("\xFF\xF1\x50\x40\x34\xFF\xFC", 7));
    EXPECT_FALSE(decoder.open(cut));
    const std::string out = testing::internal::GetCapturedStdout();
    // The message speaks of AAC, so the seven bytes are taken for AAC first and refused only when
    // nothing decodes.
    EXPECT_NE(out.find("cut.aac: no AAC sound that decodes"), std::string::npos) << out;
}

TEST(AudioDecoder, TruncatedFileYieldsTheFramesItHoldsNotTheHeaderCount)
{
    AudioDecoder decoder;
    ASSERT_TRUE(decoder.open(audioFixture("truncated.flac")));
    // frames() repeats the header, so code that needs the real length must count what read()
    // returns.
    EXPECT_EQ(decoder.frames(), 24000) << "the header still promises the whole file";
    const std::vector<int16_t> pcm = readAll(decoder);
    EXPECT_GT(pcm.size(), 0u);
    EXPECT_LT(static_cast<int64_t>(pcm.size()), 24000 * 2);
    // The file is stereo; an odd count would mean that a frame was split.
    EXPECT_EQ(pcm.size() % 2, 0u);
}

TEST(AudioDecoder, RefusesFilesItCannotUseWithAPrintedReason)
{
    kite::test::TempFolder folder;
    const std::string empty = folder.write("empty.wav", "");
    // sine.flac whose header claims 2^36 - 1 frames: years at 48 kHz.
    std::string flac;
    {
        std::FILE* in = std::fopen(audioFixture("sine.flac").c_str(), "rb");
        ASSERT_NE(in, nullptr);
        char chunk[4096];
        for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, in)) > 0;)
            flac.append(chunk, got);
        std::fclose(in);
    }
    // The offsets patched below hold only for a file that starts with this signature, with the
    // stream information block right after it.
    ASSERT_EQ(flac.compare(0, 4, "fLaC"), 0);
    // The frame count is a 36-bit field: the low half of byte 21 and bytes 22 to 25. The OR keeps
    // the upper half of byte 21, which belongs to the sample width. All ones give 68719476735
    // frames, about 16.6 days at 48000 Hz and so over the one-day limit.
    flac[21] = static_cast<char>(flac[21] | 0x0F);
    for (size_t i = 22; i < 26; ++i)
        flac[i] = '\xFF';
    const std::string forever = folder.write("forever.flac", flac);
    const struct
    {
        std::string path;
        const char* reason; // part of the printed line
    } cases[] = {
        {audioFixture("lying_header.wav"), "the data chunk claims 62050 bytes, the file holds 22050"},
        {audioFixture("not_audio.ogg"), "not_audio.ogg"},
        // Cut inside a page: libsndfile gives no length, and the reads give no frames.
        {audioFixture("truncated.ogg"), "truncated.ogg: no sound in the file (is it cut short?)"},
        {forever, "forever.flac: 68719476735 frames at 48000 Hz is more than a day of sound"},
        {folder.path() + "missing.wav", "cannot open"},
        {empty, "empty.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Capturing anew for each case keeps a reason printed for one file from satisfying the
        // check of another.
        testing::internal::CaptureStdout();
        AudioDecoder decoder;
        EXPECT_FALSE(decoder.open(c.path));
        EXPECT_FALSE(decoder.isOpen());
        const std::string out = testing::internal::GetCapturedStdout();
        // The printed line carries the full signature of open(), so changing its namespace or
        // parameter type means changing this text.
        EXPECT_NE(out.find("bool KiteAudio::AudioDecoder::open(const std::string &)"), std::string::npos) << out;
        EXPECT_NE(out.find(c.reason), std::string::npos) << out;
        int16_t sample[4];
        // After a failed open, read() must give 0 frames, so a loop like the one in readAll ends
        // at once.
        EXPECT_EQ(decoder.read(sample, 1), 0);
    }
}

TEST(AudioDecoder, WaveHeaderWithOddChunksBeforeTheDataIsWalkedToTheData)
{
    // A LIST chunk of odd size (padded) before the data must not be mistaken for a lie.
    kite::test::TempFolder folder;
    // The explicit lengths here and below are needed because the strings contain zero bytes, at
    // which a plain literal would be cut off.
    std::string bytes("RIFF\0\0\0\0WAVE", 12);
    const unsigned char fmt[] = {'f',  'm',  't', ' ', 16,   0,    0, 0, 1, 0, 1,  0,
                                 0x40, 0x1f, 0,   0,   0x80, 0x3e, 0, 0, 2, 0, 16, 0};
    bytes.append(reinterpret_cast<const char*>(fmt), sizeof fmt);
    // The chunk states 3 bytes but takes 4 with its pad byte. A walk that skips only 3 would look
    // for the data chunk one byte too early.
    bytes.append(std::string("LIST\3\0\0\0abc\0", 12));
    bytes.append(std::string("data\x08\0\0\0", 8));
    bytes.append(std::string("\1\0\2\0\3\0\4\0", 8));
    // The RIFF size leaves out its own 8-byte header: 64 - 8 = 56. That fits in one byte, so
    // setting bytes[4] is enough; a file of 264 bytes or more would need the next byte too.
    const uint32_t riff = static_cast<uint32_t>(bytes.size() - 8);
    bytes[4] = static_cast<char>(riff);
    const std::string path = folder.write("list.wav", bytes);
    AudioDecoder decoder;
    ASSERT_TRUE(decoder.open(path));
    int16_t pcm[8];
    // Eight frames are asked for, but the 8 data bytes hold only four 16-bit mono samples, the
    // last of which is 4.
    EXPECT_EQ(decoder.read(pcm, 8), 4);
    EXPECT_EQ(pcm[3], 4);
}

// The sound engine's loaders keep WAV data as stored (8-bit stays 8-bit) and convert the rest.
TEST(AudioDecoder, SoundEngineLoadersPickFormatAndKeepByteCounts)
{
    const struct
    {
        const char* name;
        ALenum format;
        ALsizei rate;
        // Frames times channels times bytes per sample: 4000 stereo frames take 8000 bytes at 8
        // bits, and 11025 take 44100 at 16 bits.
        size_t bytes;
    } cases[] = {
        {"sine_mono_16.wav", KA_FORMAT_MONO16, 22050, 11025 * 2},
        {"sine_stereo_16.wav", KA_FORMAT_STEREO16, 44100, 11025 * 4},
        {"sine_mono_8.wav", KA_FORMAT_MONO8, 11025, 5512},
        {"sine_stereo_8.wav", KA_FORMAT_STEREO8, 8000, 4000 * 2},
        {"sine.ogg", KA_FORMAT_MONO16, 44100, 22050 * 2},
        {"sine.flac", KA_FORMAT_STEREO16, 48000, 24000 * 4},
        {"sine.mp3", KA_FORMAT_MONO16, 44100, 22050 * 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> data;
        ALenum format = 0;
        ALsizei rate = 0;
        ASSERT_TRUE(KAGetOpenALAudioData(audioFixture(c.name), data, format, rate));
        EXPECT_EQ(format, c.format);
        EXPECT_EQ(rate, c.rate);
        EXPECT_EQ(data.size(), c.bytes);
    }
    // 8-bit data is unsigned: silence is 128, the tone swings around it.
    std::vector<unsigned char> data;
    ALenum format = 0;
    ALsizei rate = 0;
    ASSERT_TRUE(CDloadWaveAudioData(audioFixture("sine_mono_8.wav"), data, format, rate));
    EXPECT_EQ(data[0], 128);
    // The limits 200 and 56 both lie 72 away from the middle. Data read as signed would not be
    // centred on 128.
    EXPECT_GT(*std::max_element(data.begin(), data.end()), 200);
    EXPECT_LT(*std::min_element(data.begin(), data.end()), 56);
}

TEST(AudioDecoder, SoundEngineLoadersRefuseWhatTheyCannotHold)
{
    kite::test::TempFolder folder;
    // An OGG under a WAV-less name without extension goes to the wave loader, which takes only PCM.
    const std::string noExtension = folder.path() + "tone";
    {
        std::vector<unsigned char> bytes;
        FILE* in = std::fopen(audioFixture("sine.ogg").c_str(), "rb");
        ASSERT_NE(in, nullptr);
        // An int, so that EOF stays distinct from a byte of value 0xFF.
        int ch;
        while ((ch = std::fgetc(in)) != EOF)
            bytes.push_back(static_cast<unsigned char>(ch));
        std::fclose(in);
        folder.write("tone", std::string(bytes.begin(), bytes.end()));
    }
    const char* refused[] = {"sine_3ch.wav", "lying_header.wav", "not_audio.ogg"};
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        // Starts filled so that the check below proves a failed load empties the buffer instead of
        // leaving old sound in it.
        std::vector<unsigned char> data{1, 2, 3};
        ALenum format = 0;
        ALsizei rate = 0;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(KAGetOpenALAudioData(audioFixture(name), data, format, rate));
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(data.empty());
    }
    std::vector<unsigned char> data;
    ALenum format = 0;
    ALsizei rate = 0;
    EXPECT_FALSE(KAGetOpenALAudioData(noExtension, data, format, rate)) << "compressed data is not wave PCM";
    // Same file and same variables as the failed call, so the format checked next can only come
    // from this load.
    EXPECT_TRUE(CDloadCafAudioData(noExtension, data, format, rate)) << "the other loader decodes it";
    EXPECT_EQ(format, KA_FORMAT_MONO16);
}

} // namespace
