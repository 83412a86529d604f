#pragma once

namespace kite {

// Decodes standard Base64 into a buffer from malloc that the caller frees. Bytes outside the
// alphabet are skipped and "=" ends the data. Returns the decoded length; on a decoding error
// or a failed allocation the buffer is null and the result 0.
int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out);

// Decodes into out, which must hold inLength * 3 / 4 + 1 bytes, and stores the decoded length.
// Returns the number of errors (0 or 1); the complete groups are written even on an error.
int _base64Decode(const unsigned char* in, unsigned int inLength, unsigned char* out, unsigned int* outLength);

} // namespace kite
