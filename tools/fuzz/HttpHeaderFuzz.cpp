// Response header lines as a server may send them, fed line by line to the collector.
#include <cstddef>
#include <cstdint>
#include <string>

#include "network/HttpHeaderText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kite::network::HttpHeaderText header;
    const char* text = reinterpret_cast<const char*>(data);
    size_t start = 0;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || text[i] == '\n') {
            header.addLine(text + start, i - start);
            start = i + 1;
        }
    }
    std::string out = header.text(header.statusCode());
    (void)out;
    return 0;
}
