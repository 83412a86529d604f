/*
 * Checks how the texture cache loads, shares, measures, frees and reloads textures, and how its
 * loader thread passes results to callbacks. A counting file layer shows how often a path was
 * read, and a cache subclass opens up the pending count and the running byte total. The GL tests
 * write small PNGs into a temporary bundle folder and request them by short name. The loader
 * decodes in the background, but an uncached request gets its callback only in a scheduler frame,
 * and the tests run those frames by hand. They can therefore act between decode and delivery, for
 * example to unbind, quit or empty the cache.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/AutoreleasePool.h"
#include "base/Configuration.h"
#include "runtime/Director.h"
#include "base/Scheduler.h"
#include "platform/Image.h"
#include "platform/linux/FileUtilsLinux.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "support/DirectorRenderTestFixture.h"
#include "support/TempFolder.h"

using namespace kite;

namespace {

// The Linux file layer, counting whole-file reads per path (from any thread).
class CountingFileUtils : public FileUtilsLinux
{
public:
    // Destroys the current instance before putting the new one straight into the shared slot, so
    // code that asks for the shared file layer afterwards gets the counter. The returned pointer
    // is for reading counts; the tests never delete it.
    static CountingFileUtils* install()
    {
        FileUtils::destroyInstance();
        auto* files = new CountingFileUtils();
        files->init();
        _sharedFileUtils = files;
        return files;
    }

    // Counts under the name exactly as passed in, before the read is tried, so failed reads count
    // as well. The lock ends before the real read, so a slow read on one thread does not hold up a
    // count on another.
    Data getDataFromFile(const std::string& filename) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++reads[filename];
        }
        return FileUtilsLinux::getDataFromFile(filename);
    }

    // Ask with the full path, as the tests do. A path never read gives 0, and the lookup then adds
    // an entry for it, so even this query changes the map and needs the lock.
    int readsOf(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return reads[path];
    }

private:
    // Guards `reads`, which the loader thread and the test thread both change.
    std::mutex mutex;
    std::map<std::string, int> reads;
};

// A cache whose pending work the tests can see.
class ObservedCache : public TextureCache
{
public:
    using TextureCache::getPendingResultCount;
    // Requests accepted but not yet delivered or dropped. This differs from getPendingResultCount,
    // which covers results the loader has handed over and that wait for a frame.
    int pendingRequests() const { return _asyncRefCount; }
    int64_t textureBytes() const { return _textureBytes; }
    // Adds the cost by hand to keep the running total in step with the inserted textures. The
    // cache takes over the caller's reference: a texture fresh from `new` shows rc=1 in the dump,
    // and the caller must not release it.
    void insertForTest(const std::string& key, Texture2D* texture)
    {
        insertTexture(key, texture);
        _textureBytes += getTextureCostMemory(texture);
    }
};

// Sets the size and format fields as an upload would, without GL.
class SizedTexture : public Texture2D
{
public:
    // No GL name is ever created, which is why the dump prints id=0 and the cost test can run
    // without the render fixture.
    SizedTexture(int wide, int high, PixelFormat format)
    {
        _pixelsWide = wide;
        _pixelsHigh = high;
        _pixelFormat = format;
    }
};

TEST(TextureCostTest, CostsAndTotalsDoNotWrapAt32Bits)
{
    // 65,536 x 65,536 x 32 bits: 16 GiB, far beyond a 32-bit count.
    auto* huge = new SizedTexture(65536, 65536, Texture2D::PixelFormat::RGBA8888);
    // 65,536 x 65,536 is 2^32 pixels, and 4 bytes each makes 2^34 = 17,179,869,184. In 32 bits the
    // pixel count alone would already wrap to 0.
    EXPECT_EQ(getTextureCostMemory(huge), 17179869184LL);
    auto* noFormat = new SizedTexture(64, 64, Texture2D::PixelFormat::AUTO);
    // AUTO adds no bits per pixel, so 64 x 64 pixels still cost 0, just as a null texture does.
    EXPECT_EQ(getTextureCostMemory(noFormat), 0);
    EXPECT_EQ(getTextureCostMemory(nullptr), 0);
    auto* small = new SizedTexture(1024, 1024, Texture2D::PixelFormat::RGBA8888);
    EXPECT_EQ(getTextureCostMemory(small), 4194304);

    auto* cache = new ObservedCache();
    cache->insertForTest("/huge", huge);
    cache->insertForTest("/none", noFormat);
    EXPECT_EQ(cache->textureBytes(), 17179869184LL);
    const std::string info = cache->getCachedTextureInfo();
    // 17,179,869,184 / 1024 = 16,777,216 KB, and dividing by 1024 again gives the 16384.00 MB of
    // the summary line.
    EXPECT_NE(info.find("\"/huge\" rc=1 id=0 65536 x 65536 @ 32 bpp => 16777216 KB\n"), std::string::npos) << info;
    EXPECT_NE(info.find("TextureCache dumpDebugInfo: 2 textures, for 16777216 KB (16384.00 MB)[cache memory "
                        "17179869184 Byte]\n"),
              std::string::npos)
        << info;
    // Far above the threshold: everything only the cache holds goes.
    cache->removeUnusedTextures();
    // Both textures had one reference, the cache's, so both are destroyed, the one of zero cost
    // included. `huge` and `noFormat` dangle from here on.
    EXPECT_EQ(cache->getTextureForKey("/huge"), nullptr);
    EXPECT_EQ(cache->textureBytes(), 0);
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 0>");
    cache->waitForQuit();
    cache->release();
    // Never inserted, so the test still owns this one.
    small->release();
}

class GlTextureCacheTest : public test::DirectorRenderTestFixture
{
protected:
    // The bundle path is set before the base SetUp, so that whatever starts there already looks in
    // the temporary folder.
    void SetUp() override
    {
        ASSERT_FALSE(temp.path().empty());
        FileUtilsLinux::setBundlePath(temp.path());
        DirectorRenderTestFixture::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so it has to be checked
        // for here. Returning early keeps `files` and `cache` null.
        if (HasFatalFailure())
            return;
        // Installed after the base SetUp, because installing replaces the instance in use at that
        // moment.
        files = CountingFileUtils::install();
        cache = new ObservedCache();
    }

    // Also runs when SetUp failed, hence the null check. The cache's loader is stopped and its
    // textures are released before the base fixture takes its own state down.
    void TearDown() override
    {
        if (cache) {
            cache->waitForQuit();
            cache->release();
        }
        DirectorRenderTestFixture::TearDown();
        FileUtilsLinux::setBundlePath("");
    }

    // A PNG of one colour in the bundle folder; returns its full path.
    std::string writePng(const std::string& name, int width, int height, const Color4B& color)
    {
        std::vector<unsigned char> pixels;
        for (int i = 0; i < width * height; ++i)
            pixels.insert(pixels.end(), {color.r, color.g, color.b, color.a});
        Image* image = new Image();
        EXPECT_TRUE(image->initWithRawData(pixels.data(), static_cast<long>(pixels.size()), width, height, 8, false));
        // Joined without a separator, so temp.path() has to end in one. Writing a name a second
        // time replaces the file, which the reload test relies on.
        const std::string path = temp.path() + name;
        EXPECT_TRUE(image->saveToFile(path, false));
        image->release();
        return path;
    }

    // The caller owns the returned image and must release it. Only the size matters to the tests,
    // so every byte has the same value. The cast makes the multiplication run in size_t rather
    // than int.
    Image* rawImage(int width, int height)
    {
        std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4, 0x7F);
        Image* image = new Image();
        EXPECT_TRUE(image->initWithRawData(pixels.data(), static_cast<long>(pixels.size()), width, height, 8, false));
        return image;
    }

    // Waits for the loader to hand over `count` results; false after ten seconds.
    bool waitForResults(size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Call this before running frames: a frame takes results away again, so the count might
        // never reach the target.
        while (cache->getPendingResultCount() < count) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // One scheduler tick of a sixtieth of a second. Delivery hangs on the scheduler, so nothing
    // reaches a queued callback between two calls.
    void frame() { director->getScheduler()->update(1.0f / 60); }

    // Runs frames until no request is pending; false when that takes more than 20000 frames.
    bool deliverAll()
    {
        // The count is read afresh on each pass, so requests made inside a callback are waited for
        // too. The sleep gives the loader time to work and is skipped once the last request is
        // delivered.
        for (int i = 0; i < 20000 && cache->pendingRequests() > 0; ++i) {
            frame();
            if (cache->pendingRequests() > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return cache->pendingRequests() == 0;
    }

    // Outlives TearDown, so the files are still there while the loader is being stopped.
    test::TempFolder temp;
    CountingFileUtils* files = nullptr;
    // Holds the fixture's one reference, given up in TearDown.
    ObservedCache* cache = nullptr;
};

TEST_F(GlTextureCacheTest, AddImageCachesOneTexturePerFullPath)
{
    const std::string full = writePng("a.png", 4, 2, Color4B::RED);
    Texture2D* first = cache->addImage("a.png");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getPixelsWide(), 4);
    EXPECT_EQ(first->getReferenceCount(), 1u) << "not autoreleased: the cache holds the one reference";
    // The short name and the full path lead to the same entry, so neither of these calls reads the
    // file again.
    EXPECT_EQ(cache->addImage(full), first);
    EXPECT_EQ(cache->addImage("a.png"), first);
    EXPECT_EQ(files->readsOf(full), 1);
    EXPECT_EQ(cache->textureBytes(), 4 * 2 * 4);
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 1>");
    // Found by the full path and by the short name that resolves to it.
    EXPECT_EQ(cache->getTextureForKey(full), first);
    EXPECT_EQ(cache->getTextureForKey("a.png"), first);
    EXPECT_EQ(cache->getTextureForKey("b.png"), nullptr);

    temp.write("broken.png", "not a picture");
    // Three ways to fail: no such file, a file that does not decode, and an empty name. Each gives
    // null and leaves no entry behind.
    EXPECT_EQ(cache->addImage("missing.png"), nullptr);
    EXPECT_EQ(cache->addImage("broken.png"), nullptr);
    EXPECT_EQ(cache->addImage(""), nullptr);
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 1>");
}

TEST_F(GlTextureCacheTest, RemovalKeepsTheByteCountRight)
{
    writePng("a.png", 2, 2, Color4B::RED);
    writePng("b.png", 4, 4, Color4B::GREEN);
    writePng("c.png", 8, 8, Color4B::BLUE);
    Texture2D* a = cache->addImage("a.png");
    Texture2D* b = cache->addImage("b.png");
    ASSERT_NE(cache->addImage("c.png"), nullptr);
    ASSERT_TRUE(a && b);
    // 2 x 2, 4 x 4 and 8 x 8 pixels at 4 bytes each: 84 x 4 = 336.
    EXPECT_EQ(cache->textureBytes(), (4 + 16 + 64) * 4);

    // Keeps `b` alive past its removal. Without this the cache would drop the last reference and
    // the next check would read a destroyed object.
    b->retain();
    cache->removeTexture(b);
    EXPECT_EQ(b->getReferenceCount(), 1u);
    b->release();
    // Removing null is a no-op: the total is 68 x 4 = 272, short only of the 64 bytes of `b`.
    cache->removeTexture(nullptr);
    EXPECT_EQ(cache->textureBytes(), (4 + 64) * 4);
    cache->removeTextureForKey("a.png");
    EXPECT_EQ(cache->textureBytes(), 64 * 4);
    EXPECT_EQ(cache->getTextureForKey("a.png"), nullptr);
    cache->removeAllTextures();
    EXPECT_EQ(cache->textureBytes(), 0);
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 0>");
}

TEST_F(GlTextureCacheTest, ImagesUnderKeysAreCachedOnlyWhenTheyUpload)
{
    Image* image = rawImage(2, 2);
    Texture2D* texture = cache->addImage(image, "/generated");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(cache->addImage(image, "/generated"), texture);
    EXPECT_EQ(cache->textureBytes(), 16);
    // Unlike loading from a file, this overload leaves an autoreleased reference on the new
    // texture. Clearing the pool drops it, and only the cache's own remains.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(texture->getReferenceCount(), 1u);
    image->release();

    // Larger than the GPU takes: no texture, nothing cached.
    Image* tooLarge = rawImage(4096, 1);
    // Lowers the largest texture size to 2048. The 4096 x 1 image is then refused for its width,
    // although it needs just 16 KiB.
    Configuration::getInstance()->setGPUFacts("test", "test", "OpenGL ES 2.0", "", 2048, 8, 0);
    EXPECT_EQ(cache->addImage(tooLarge, "/large"), nullptr);
    EXPECT_EQ(cache->getTextureForKey("/large"), nullptr);
    EXPECT_EQ(cache->addImage(nullptr, "/none"), nullptr);
    EXPECT_EQ(cache->textureBytes(), 16);
    tooLarge->release();
}

TEST_F(GlTextureCacheTest, UnusedTexturesGoOnlyAboveTwentyMebibytes)
{
    // Five 4 MiB textures are exactly 20 MiB: at the threshold nothing is freed.
    Image* big = rawImage(1024, 1024);
    std::vector<Texture2D*> textures;
    for (int i = 0; i < 5; ++i)
        textures.push_back(cache->addImage(big, "/big" + std::to_string(i)));
    big->release();
    // Without this the pool's references would make every texture look in use, and the later
    // removal would free none of them.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(cache->textureBytes(), 20971520);
    const std::string info = cache->getCachedTextureInfo();
    EXPECT_NE(
        info.find("\"/big0\" rc=1 id=" + std::to_string(textures[0]->getName()) + " 1024 x 1024 @ 32 bpp => 4096 KB\n"),
        std::string::npos)
        << info;
    EXPECT_NE(info.find("TextureCache dumpDebugInfo: 5 textures, for 20480 KB (20.00 MB)[cache memory 20971520 Byte]"),
              std::string::npos)
        << info;
    // The total equals the limit, 5 x 4,194,304 = 20,971,520, and only a total above it triggers
    // freeing.
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 5>");

    // Four bytes more and every texture only the cache holds is freed.
    Image* tiny = rawImage(1, 1);
    cache->addImage(tiny, "/tiny");
    tiny->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    // A second reference marks this texture as in use, so it survives. The other four and the tiny
    // one are destroyed, and their pointers in `textures` dangle afterwards.
    textures[2]->retain();
    cache->removeUnusedTextures();
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 1>");
    EXPECT_EQ(cache->getTextureForKey("/big2"), textures[2]);
    EXPECT_EQ(cache->textureBytes(), 4194304);
    textures[2]->release();
}

TEST_F(GlTextureCacheTest, ReloadKeepsTheTexture)
{
    const std::string full = writePng("a.png", 2, 2, Color4B::RED);
    Texture2D* texture = cache->addImage("a.png");
    ASSERT_NE(texture, nullptr);
    writePng("a.png", 4, 4, Color4B::GREEN);
    // The new picture goes into the existing object, so pointers that callers already hold stay
    // valid and see the new size.
    EXPECT_TRUE(cache->reloadTexture("a.png"));
    EXPECT_EQ(cache->getTextureForKey("a.png"), texture);
    EXPECT_EQ(texture->getPixelsWide(), 4);
    // The running total is not updated by a reload; the dump's own sum is.
    EXPECT_EQ(cache->textureBytes(), 16);
    // The reloaded 4 x 4 texture takes 64 bytes, which is less than 1 KB and prints as 0. The
    // bracket shows the running total, still the 2 x 2 x 4 = 16 from the first load.
    EXPECT_NE(cache->getCachedTextureInfo().find("for 0 KB (0.00 MB)[cache memory 16 Byte]"), std::string::npos);

    // A reload that cannot decode reports false and leaves the texture as it was, still 4 pixels
    // wide.
    temp.write("a.png", "broken now");
    EXPECT_FALSE(cache->reloadTexture("a.png"));
    EXPECT_EQ(texture->getPixelsWide(), 4);
    EXPECT_FALSE(cache->reloadTexture("missing.png"));
    // Not cached yet: loads it.
    writePng("b.png", 1, 1, Color4B::BLUE);
    EXPECT_TRUE(cache->reloadTexture("b.png"));
    EXPECT_NE(cache->getTextureForKey("b.png"), nullptr);
}

TEST_F(GlTextureCacheTest, AsyncResultsArriveInRequestOrderOnePerFrame)
{
    const std::vector<std::string> names = {"one.png", "two.png", "three.png"};
    for (const std::string& name : names)
        writePng(name, 2, 2, Color4B::WHITE);
    std::vector<std::pair<std::string, int>> delivered;
    // Captured by reference and reused as the counter of the frame loop below, so each callback
    // records the frame it ran in.
    int frameNumber = 0;
    for (const std::string& name : names) {
        cache->addImageAsync(name, [&delivered, &frameNumber, name](Texture2D* texture) {
            EXPECT_NE(texture, nullptr) << name;
            delivered.emplace_back(name, frameNumber);
        });
    }
    EXPECT_EQ(cache->pendingRequests(), 3);
    ASSERT_TRUE(waitForResults(3));
    EXPECT_TRUE(delivered.empty()) << "results reach the requester only in frames";
    for (frameNumber = 0; frameNumber < 10; ++frameNumber)
        frame();

    ASSERT_EQ(delivered.size(), 3u);
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(delivered[i].first, names[i]);
    // Strictly less: two deliveries in one frame would fail here.
    EXPECT_LT(delivered[0].second, delivered[1].second);
    EXPECT_LT(delivered[1].second, delivered[2].second);
    EXPECT_EQ(cache->pendingRequests(), 0);
    for (const std::string& name : names)
        EXPECT_NE(cache->getTextureForKey(name), nullptr);
    EXPECT_EQ(cache->textureBytes(), 3 * 16);
}

TEST_F(GlTextureCacheTest, FramesRunWhileTheLoaderStillDecodes)
{
    // Textures go into the cache while the loader looks later files up in it; some of the files
    // are also loaded at once on the main thread meanwhile.
    constexpr int kFiles = 24;
    for (int i = 0; i < kFiles; ++i)
        writePng("f" + std::to_string(i) + ".png", 32, 32, Color4B(static_cast<uint8_t>(i), 0, 0, 255));
    std::vector<int> order;
    // No frame runs while these 48 requests are made, so nothing is cached yet and the second
    // round queues behind the first instead of calling back at once.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < kFiles; ++i) {
            cache->addImageAsync("f" + std::to_string(i) + ".png", [&order, i](Texture2D* texture) {
                EXPECT_NE(texture, nullptr) << i;
                order.push_back(i);
            });
        }
    }
    // Eight passes, each with one frame and one direct load, taken from the end of the list: f23,
    // f20 and so on down to f2. The loader works from the front, so the two paths can meet on the
    // same file.
    for (int i = 0; i < kFiles; i += 3) {
        frame();
        ASSERT_NE(cache->addImage("f" + std::to_string(kFiles - 1 - i) + ".png"), nullptr);
    }
    ASSERT_TRUE(deliverAll());
    ASSERT_EQ(order.size(), static_cast<size_t>(2 * kFiles));
    // The order must be 0 to 23 twice; file 5 of the second round sits at index 24 + 5 = 29.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < kFiles; ++i)
            EXPECT_EQ(order[static_cast<size_t>(round * kFiles + i)], i);
    }
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = " + std::to_string(kFiles) + ">");
    // A file loaded both directly and by the loader counts once: 24 x 4096 = 98,304 bytes.
    EXPECT_EQ(cache->textureBytes(), kFiles * 32 * 32 * 4);
}

TEST_F(GlTextureCacheTest, DuplicateAsyncRequestsDecodeOnce)
{
    const std::string full = writePng("same.png", 2, 2, Color4B::WHITE);
    std::vector<Texture2D*> received;
    for (int i = 0; i < 2; ++i)
        cache->addImageAsync("same.png", [&received](Texture2D* texture) { received.push_back(texture); });
    // Both requests produce a result, though the file is read only once. No frame has run yet, so
    // the saving cannot come from the cache.
    ASSERT_TRUE(waitForResults(2));
    EXPECT_EQ(files->readsOf(full), 1);
    ASSERT_TRUE(deliverAll());
    ASSERT_EQ(received.size(), 2u);
    ASSERT_NE(received[0], nullptr);
    EXPECT_EQ(received[0], received[1]);
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 1>");
}

TEST_F(GlTextureCacheTest, ACallbackThatEmptiesTheCacheLeavesTheNextAskerItsTexture)
{
    const std::string full = writePng("same.png", 2, 2, Color4B::WHITE);
    writePng("other.png", 1, 1, Color4B::RED);
    // One way for the first callback to take away the texture that the second request is about to
    // receive.
    struct Row
    {
        const char* name;
        std::function<void(TextureCache*, Texture2D*)> purge;
    };
    const Row rows[] = {
        {"all textures removed", [](TextureCache* c, Texture2D*) { c->removeAllTextures(); }},
        {"its key removed", [](TextureCache* c, Texture2D*) { c->removeTextureForKey("same.png"); }},
        {"its texture removed", [](TextureCache* c, Texture2D* t) { c->removeTexture(t); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The previous row left both files cached, and a cached file calls back at once without
        // going through the loader.
        cache->removeAllTextures();
        // Counts add up over the rows, so each row compares with its own starting value.
        const int readsBefore = files->readsOf(full);
        std::vector<std::string> order;
        Texture2D* second = nullptr;
        // Capturing locals by reference works because deliverAll finishes every request before
        // this pass of the loop ends.
        cache->addImageAsync("same.png", [&](Texture2D* texture) {
            order.push_back(texture ? "same" : "no same");
            row.purge(cache, texture);
        });
        cache->addImageAsync("same.png", [&](Texture2D* texture) {
            order.push_back(texture ? "same" : "no same");
            second = texture;
        });
        cache->addImageAsync("other.png", [&](Texture2D* texture) { order.push_back(texture ? "other" : "no other"); });
        // The second request shares the first one's decode.
        ASSERT_TRUE(waitForResults(3));
        EXPECT_EQ(files->readsOf(full), readsBefore + 1);
        ASSERT_TRUE(deliverAll());
        // Decoding again for the second request must not let other.png overtake it.
        EXPECT_EQ(order, (std::vector<std::string>{"same", "same", "other"}));
        EXPECT_NE(second, nullptr);
        EXPECT_EQ(cache->getTextureForKey("same.png"), second);
        EXPECT_EQ(files->readsOf(full), readsBefore + 2) << "decoded again for the second request";
    }
}

TEST_F(GlTextureCacheTest, FilesThatGiveNoImageCallBackWithNull)
{
    temp.write("broken.png", "not a picture");
    writePng("good.png", 1, 1, Color4B::RED);
    std::vector<std::string> order;
    cache->addImageAsync("missing.png", [&order](Texture2D* texture) {
        EXPECT_EQ(texture, nullptr);
        order.push_back("missing");
    });
    cache->addImageAsync("broken.png", [&order](Texture2D* texture) {
        EXPECT_EQ(texture, nullptr);
        order.push_back("broken");
    });
    cache->addImageAsync("good.png", [&order](Texture2D* texture) {
        EXPECT_NE(texture, nullptr);
        order.push_back("good");
    });
    // The failures count as delivered, so nothing stays pending.
    ASSERT_TRUE(deliverAll());
    EXPECT_EQ(order, (std::vector<std::string>{"missing", "broken", "good"}));
    EXPECT_EQ(cache->getPendingResultCount(), 0u);
    EXPECT_EQ(cache->getTextureForKey("broken.png"), nullptr);
}

TEST_F(GlTextureCacheTest, UnbindingDropsTheCallbackButNotTheTexture)
{
    writePng("a.png", 1, 1, Color4B::RED);
    writePng("b.png", 1, 1, Color4B::GREEN);
    writePng("c.png", 1, 1, Color4B::BLUE);
    int calls = 0;
    auto count = [&calls](Texture2D*) { ++calls; };
    cache->addImageAsync("a.png", count);
    cache->addImageAsync("b.png", count);
    ASSERT_TRUE(waitForResults(2));
    // Both results are decoded by now but not delivered. Only the callback of a.png is dropped, so
    // `calls` ends at 1, from b.png.
    cache->unbindImageAsync("a.png");
    ASSERT_TRUE(deliverAll());
    EXPECT_EQ(calls, 1);
    EXPECT_NE(cache->getTextureForKey("a.png"), nullptr);

    calls = 0;
    // Needed so that a.png goes through the loader again; still cached, it would call back at once
    // and raise `calls` before the unbinding.
    cache->removeAllTextures();
    cache->addImageAsync("a.png", count);
    cache->addImageAsync("c.png", count);
    ASSERT_TRUE(waitForResults(2));
    cache->unbindAllImageAsync();
    ASSERT_TRUE(deliverAll());
    EXPECT_EQ(calls, 0);
    EXPECT_NE(cache->getTextureForKey("a.png"), nullptr);
    EXPECT_NE(cache->getTextureForKey("c.png"), nullptr);
}

TEST_F(GlTextureCacheTest, ACallbackMayAskForTheNextFile)
{
    writePng("a.png", 1, 1, Color4B::RED);
    writePng("b.png", 1, 1, Color4B::GREEN);
    std::vector<std::string> order;
    cache->addImageAsync("a.png", [this, &order](Texture2D* first) {
        order.push_back(first ? "a" : "no a");
        // Asked for while the last pending request is being delivered.
        cache->addImageAsync("b.png", [&order](Texture2D* second) { order.push_back(second ? "b" : "no b"); });
    });
    // The request for b.png is made while a.png is still being delivered. If finishing a.png lost
    // track of it, "b" would be missing from the order.
    ASSERT_TRUE(deliverAll());
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b"}));

    // A callback that stops the loader leaves the cache able to load again.
    order.clear();
    cache->removeAllTextures();
    cache->addImageAsync("a.png", [this, &order](Texture2D*) {
        order.push_back("a");
        // Stops the loader from inside a delivery, so the cache has to cope with its queues being
        // emptied while it is still handling a result.
        cache->waitForQuit();
    });
    ASSERT_TRUE(deliverAll());
    cache->addImageAsync("b.png", [&order](Texture2D* texture) { order.push_back(texture ? "b" : "no b"); });
    ASSERT_TRUE(deliverAll());
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b"}));
}

TEST_F(GlTextureCacheTest, ACachedFileCallsBackAtOnce)
{
    writePng("a.png", 1, 1, Color4B::RED);
    Texture2D* texture = cache->addImage("a.png");
    ASSERT_NE(texture, nullptr);
    Texture2D* received = nullptr;
    cache->addImageAsync("a.png", [&received](Texture2D* t) { received = t; });
    // No frame has run, so the callback must have been called inside addImageAsync.
    EXPECT_EQ(received, texture);
    EXPECT_EQ(cache->pendingRequests(), 0);
    // An empty callback is allowed.
    cache->addImageAsync("a.png", nullptr);
}

TEST_F(GlTextureCacheTest, QuittingDropsUndeliveredResultsAndTheLoaderCanStartAgain)
{
    writePng("a.png", 1, 1, Color4B::RED);
    writePng("b.png", 1, 1, Color4B::GREEN);
    int calls = 0;
    cache->addImageAsync("a.png", [&calls](Texture2D*) { ++calls; });
    cache->addImageAsync("b.png", [&calls](Texture2D*) { ++calls; });
    // The two requests may be waiting, half decoded or ready at this point. In each case they are
    // dropped without a callback, and both counts return to zero.
    cache->waitForQuit();
    EXPECT_EQ(cache->pendingRequests(), 0);
    EXPECT_EQ(cache->getPendingResultCount(), 0u);
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_EQ(calls, 0);

    Texture2D* received = nullptr;
    // The next request after a quit starts the loader again.
    cache->addImageAsync("b.png", [&received](Texture2D* t) { received = t; });
    ASSERT_TRUE(deliverAll());
    EXPECT_NE(received, nullptr);
}

TEST_F(GlTextureCacheTest, TheDirectorsCacheStopsItsLoaderOnPurge)
{
    for (int i = 0; i < 8; ++i)
        writePng("f" + std::to_string(i) + ".png", 64, 64, Color4B::GREEN);
    // This is the director's own cache, not the fixture's, so the purge has to stop its loader
    // without help from TearDown.
    TextureCache* own = director->getTextureCache();
    ASSERT_NE(own, nullptr);
    for (int i = 0; i < 8; ++i)
        own->addImageAsync("f" + std::to_string(i) + ".png", [](Texture2D*) { FAIL() << "no frame ran"; });
    // The purge stops the loader before the file utilities go, with requests still in flight.
    director->end();
    // The purge takes place in this pass of the loop, after end() asked for it. The director is
    // gone afterwards, so the test must not use `director` or `own` again.
    director->mainLoop();
    EXPECT_EQ(Director::peekInstance(), nullptr);
}

} // namespace
