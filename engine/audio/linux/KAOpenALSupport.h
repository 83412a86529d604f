#pragma once

#include <string>
#include <vector>

#include <AL/al.h>

namespace KiteAudio {

class AudioDecoder;

// OpenAL buffer formats.
constexpr ALenum KA_FORMAT_MONO8 = 0x1100;
constexpr ALenum KA_FORMAT_MONO16 = 0x1101;
constexpr ALenum KA_FORMAT_STEREO8 = 0x1102;
constexpr ALenum KA_FORMAT_STEREO16 = 0x1103;

// Whole-file decoders for the sound engine's buffers. Each fills data with the file's PCM, sized
// by what the reads returned, and sets the OpenAL format and the sample rate; false (data empty)
// when the file cannot be used.

// Linear little-endian PCM files of one or two channels and 8 or 16 bits, kept as stored.
bool CDloadWaveAudioData(const std::string& path, std::vector<unsigned char>& data, ALenum& format, ALsizei& rate);
// Any file of one or two channels, converted to 16-bit signed PCM.
bool CDloadCafAudioData(const std::string& path, std::vector<unsigned char>& data, ALenum& format, ALsizei& rate);
// The wave loader for names ending in ".wav" (any case) or without an extension, else the other.
bool KAGetOpenALAudioData(const std::string& path, std::vector<unsigned char>& data, ALenum& format, ALsizei& rate);

// True for one or two channels; otherwise false, after one line naming the file, as the audio
// engine says it.
bool KAStereoAtMost(const AudioDecoder& decoder, const std::string& path);

// Sets the mixer's output rate through the OpenAL extension that some platforms have; nothing
// where it is absent (OpenAL Soft mixes at the device's rate).
void alcMacOSXMixerOutputRateProc(ALdouble value);

} // namespace KiteAudio
