// Video files: the bytes through the Linux player's open and its first pictures, on a clock the
// target steps, until the player completes, stops or has shown a few pictures.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

#include <unistd.h>

#include "FuzzSupport.h"
#include "ui/linux/LinuxVideoPlayer.h"

using kite::experimental::ui::LinuxVideoPlayer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int fd = kite::fuzz::writeMemoryFile("kite-video-fuzz", data, size);
    if (fd < 0)
        return 0;
    {
        double now = 0;
        bool over = false;
        LinuxVideoPlayer player([&](int event) { over = over || event >= 2; }, [&] { return now; });
        // As a URL, so the search paths play no part.
        player.setURL(1, "file:/proc/self/fd/" + std::to_string(fd));
        player.play();
        int pictures = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
        // Bounded in time too: damaged timestamps can put the next picture hours away.
        while (!over && pictures < 3 && std::chrono::steady_clock::now() < end) {
            if (player.update())
                ++pictures;
            now += 0.05;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (!over && pictures > 0) {
            player.seekTo(0.0f);
            player.update();
        }
    }
    close(fd);
    return 0;
}
