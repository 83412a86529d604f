/*
 * Caches textures by full file path, loading them on the calling thread or through a loader thread
 * that only decodes, since the textures themselves are made on the main thread. A request goes
 * from addImageAsync through the request queue to loadImage, comes back in the result queue and
 * ends in addImageAsyncCallBack, which finds or makes the texture, calls back and deletes the
 * request. The map owns one reference to each texture, and a running byte count decides when
 * unused ones may go. The loader must be joined before the map or the shared queues are destroyed.
 */
#include "renderer/TextureCache.h"

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <exception>
#include <thread>

#include "renderer/RenderHost.h"
#include "base/Log.h"
#include "base/Scheduler.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "renderer/Texture2D.h"

namespace kite {

namespace {

// Below this many bytes of cached textures, removeUnusedTextures keeps everything.
constexpr int64_t kUnusedTexturesThreshold = 20 * 1024 * 1024;

SEL_SCHEDULE asyncCallbackSelector()
{
    return static_cast<SEL_SCHEDULE>(&TextureCache::addImageAsyncCallBack);
}

// Null when there is no render host; callers then leave out the scheduler call, so waitForQuit
// still works with the host gone.
Scheduler* directorScheduler()
{
    RenderHost* host = RenderHost::peek();
    return host ? host->getScheduler() : nullptr;
}

} // namespace

int64_t getTextureCostMemory(const Texture2D* texture)
{
    if (!texture)
        return 0;
    // Widening the first factor makes the whole product 64-bit: 8192 × 8192 at 32 bits is
    // 2,147,483,648 bits, one more than a signed 32-bit integer holds. Dividing last keeps a 4-bit
    // format from rounding to 0.
    return static_cast<int64_t>(texture->getBitsPerPixelForFormat()) * texture->getPixelsWide() *
           texture->getPixelsHigh() / 8;
}

// The loader thread and what it shares with the main thread.
struct TextureCache::Loader
{
    // Created by addImageAsync, joined and deleted by waitForQuit.
    std::thread* thread = nullptr;
    // The queues are in use from the first asynchronous request until the loader quits.
    bool running = false;
    // A request is in one place at a time: here, in the loader's hands, in a result, or with
    // addImageAsyncCallBack, which deletes it once delivered. dropPendingResults deletes those
    // still queued.
    std::deque<AsyncStruct*> requests;
    std::deque<_ImageInfo*> results;
    // Guards the requests, needQuit and the loader's sleep.
    std::mutex requestMutex;
    // Guards the results and the callbacks of the requests they carry. No method holds two of
    // these mutexes at once; nesting them in different orders on the two threads could deadlock.
    std::mutex resultMutex;
    std::condition_variable sleepCondition;
    // Guards the texture map against the loader's lookups while the main thread changes it.
    std::mutex textureMapMutex;
    // Set by waitForQuit and cleared when addImageAsync starts a new loader.
    bool needQuit = false;
    // The request sent back to be decoded again; the results after it wait for it. Main thread only.
    AsyncStruct* redecoding = nullptr;
};

// If the allocation fails, _loader stays null: addImage still works, and addImageAsync calls back
// with null for files not cached yet.
TextureCache::TextureCache() : _loader(new (std::nothrow) Loader()) {}

TextureCache::~TextureCache()
{
    // The director quits the loader first; this only makes sure no thread outlives the cache.
    if (_loader)
        waitForQuit();
    // The loader has been joined by now, so the map needs no lock here.
    for (auto& entry : _textures)
        entry.second->release();
    _textures.clear();
    delete _loader;
}

std::string TextureCache::getDescription() const
{
    char text[64];
    std::snprintf(text, sizeof(text), "<TextureCache | Number of textures = %d>", static_cast<int>(_textures.size()));
    return text;
}

// The mutex is held as long as the returned object lives, so callers must keep it in a variable.
// Without a loader the lock owns no mutex, because no second thread reads the map.
std::unique_lock<std::mutex> TextureCache::lockTextureMap()
{
    return _loader ? std::unique_lock<std::mutex>(_loader->textureMapMutex) : std::unique_lock<std::mutex>();
}

// The caller supplies the cache's reference and updates the byte count. emplace keeps an existing
// entry, which would leave the new texture out of the map, so callers look the key up first.
// Main-thread lookups take no lock because the loader only reads the map.
void TextureCache::insertTexture(const std::string& key, Texture2D* texture)
{
    auto lock = lockTextureMap();
    _textures.emplace(key, texture);
}

// Invalidates the iterator. The cost is read while the texture is surely alive, and the release
// comes after the lock is dropped, so that freeing a texture does not hold up the loader.
void TextureCache::eraseTexture(std::unordered_map<std::string, Texture2D*>::iterator entry)
{
    Texture2D* texture = entry->second;
    _textureBytes -= getTextureCostMemory(texture);
    {
        auto lock = lockTextureMap();
        _textures.erase(entry);
    }
    texture->release();
}

Texture2D* TextureCache::addImage(const std::string& path)
{
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files ? files->fullPathForFilename(path) : std::string();
    if (fullPath.empty())
        return nullptr;
    // An asynchronous request pending for the same file is not waited for: the file is decoded
    // here, and that request later finds this texture in the map.
    auto cached = _textures.find(fullPath);
    if (cached != _textures.end())
        return cached->second;

    Image* image = new (std::nothrow) Image();
    if (!image)
        return nullptr;
    if (!image->initWithImageFile(fullPath)) {
        image->release();
        return nullptr;
    }
    Texture2D* texture = new (std::nothrow) Texture2D();
    if (texture && !texture->initWithImage(image)) {
        texture->release();
        texture = nullptr;
    }
    image->release();
    if (!texture)
        return nullptr;
    // The reference from new passes to the cache, so no retain follows, unlike in the overload
    // below.
    insertTexture(fullPath, texture);
    _textureBytes += getTextureCostMemory(texture);
    return texture;
}

Texture2D* TextureCache::addImage(Image* image, const std::string& key)
{
    auto cached = _textures.find(key);
    if (cached != _textures.end())
        return cached->second;
    Texture2D* texture =
        ktCreate(new (std::nothrow) Texture2D(), [&](Texture2D* t) { return t->initWithImage(image); });
    if (!texture)
        return nullptr;
    insertTexture(key, texture);
    // This is the cache's own reference, given up in eraseTexture, removeAllTextures or the
    // destructor.
    texture->retain();
    _textureBytes += getTextureCostMemory(texture);
    return texture;
}

void TextureCache::addImageAsync(const std::string& path, const std::function<void(Texture2D*)>& callback)
{
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files ? files->fullPathForFilename(path) : std::string();
    auto cached = _textures.find(fullPath);
    if (cached != _textures.end()) {
        if (callback)
            callback(cached->second);
        return;
    }
    if (!_loader) {
        if (callback)
            callback(nullptr);
        return;
    }

    // No loader thread exists at this point, so needQuit can be reset without the lock. A cache
    // that has been through waitForQuit starts a fresh thread here.
    if (!_loader->running) {
        _loader->needQuit = false;
        try {
            _loader->thread = new std::thread(&TextureCache::loadImage, this);
        } catch (const std::exception&) {
            _loader->thread = nullptr;
        }
        if (!_loader->thread) {
            log("TextureCache: the loader thread could not be started");
            if (callback)
                callback(nullptr);
            return;
        }
        _loader->running = true;
    }

    // Only the step from 0 schedules the callback: three requests in a row raise the count to 3
    // with one schedule call, and the third delivery brings it back to 0 and unschedules.
    if (_asyncRefCount == 0) {
        if (Scheduler* scheduler = directorScheduler())
            scheduler->schedule(asyncCallbackSelector(), this, 0, false);
    }
    ++_asyncRefCount;

    auto* request = new AsyncStruct(fullPath, callback);
    {
        std::lock_guard<std::mutex> lock(_loader->requestMutex);
        _loader->requests.push_back(request);
    }
    _loader->sleepCondition.notify_one();
}

void TextureCache::loadImage()
{
    Loader& loader = *_loader;
    for (;;) {
        AsyncStruct* request = nullptr;
        {
            std::unique_lock<std::mutex> lock(loader.requestMutex);
            // The predicate is checked before sleeping, so a notification sent while the loader
            // was busy is not lost.
            loader.sleepCondition.wait(lock, [&loader] { return !loader.requests.empty() || loader.needQuit; });
            // The queue can be empty here only when needQuit is set, so requests already queued
            // are handled before the thread ends.
            if (loader.requests.empty())
                break;
            request = loader.requests.front();
            loader.requests.pop_front();
        }

        bool decode = true;
        // A request sent back skips both lookups. A later result for the same file may be waiting
        // without an image; matching it would mark this request shared again, and it would never
        // get its texture.
        if (!request->decodeAgain) {
            std::lock_guard<std::mutex> lock(loader.textureMapMutex);
            decode = _textures.find(request->filename) == _textures.end();
        }
        if (decode && !request->decodeAgain) {
            // A result for the same file already waiting gives this request its texture.
            std::lock_guard<std::mutex> lock(loader.resultMutex);
            for (const _ImageInfo* waiting : loader.results) {
                if (waiting->asyncStruct->filename == request->filename) {
                    decode = false;
                    break;
                }
            }
        }

        auto* info = new _ImageInfo();
        info->asyncStruct = request;
        info->shared = !decode;
        if (decode) {
            // A failed decode still goes to the main thread, which calls back with null; objects are
            // released there too.
            Image* image = new (std::nothrow) Image();
            if (image && image->initWithImageFileThreadSafe(request->filename))
                info->image = image;
            else
                info->discarded = image;
        }
        std::lock_guard<std::mutex> lock(loader.resultMutex);
        // The main thread delivers nothing until this request is at the front, so appending it
        // behind waiting results would block delivery for good.
        if (request->decodeAgain)
            loader.results.push_front(info);
        else
            loader.results.push_back(info);
    }
}

void TextureCache::addImageAsyncCallBack(float /*dt*/)
{
    if (!_loader)
        return;
    _ImageInfo* info = nullptr;
    {
        std::lock_guard<std::mutex> lock(_loader->resultMutex);
        if (_loader->results.empty())
            return;
        // With requests for A, A and B, the first callback may remove A's texture. The second A
        // then goes back to the loader, and B stays queued until that A has been delivered.
        if (_loader->redecoding && _loader->results.front()->asyncStruct != _loader->redecoding)
            return;
        info = _loader->results.front();
        _loader->results.pop_front();
    }
    _loader->redecoding = nullptr;

    AsyncStruct* request = info->asyncStruct;
    Image* image = info->image;
    Texture2D* texture = nullptr;
    auto cached = _textures.find(request->filename);
    if (cached != _textures.end()) {
        // Cached meanwhile (by an earlier result or by addImage): the decoded copy is not needed.
        texture = cached->second;
    } else if (info->shared) {
        // The texture it was to share left the cache before its turn (a callback purged it): the
        // loader decodes the file again, and the requests after it keep their order by waiting.
        delete info;
        // Set before the request is queued, since the loader may read it from then on.
        // _asyncRefCount stays as it is: the request is still undelivered, and the callback must
        // remain scheduled.
        request->decodeAgain = true;
        _loader->redecoding = request;
        {
            std::lock_guard<std::mutex> lock(_loader->requestMutex);
            _loader->requests.push_front(request);
        }
        _loader->sleepCondition.notify_one();
        return;
    } else if (image) {
        texture = ktCreate(new (std::nothrow) Texture2D(), [&](Texture2D* t) { return t->initWithImage(image); });
        if (texture) {
            insertTexture(request->filename, texture);
            texture->retain();
            _textureBytes += getTextureCostMemory(texture);
        }
    }

    if (image)
        image->release();
    if (info->discarded)
        info->discarded->release();
    delete info;

    // Counted as delivered before the callback runs, which may ask for more or quit the loader.
    --_asyncRefCount;
    if (_asyncRefCount == 0) {
        if (Scheduler* scheduler = directorScheduler())
            scheduler->unschedule(asyncCallbackSelector(), this);
    }

    // No lock is held and the request is in no queue, so the callback may use the cache freely;
    // even if it calls waitForQuit, this request is not deleted twice.
    if (request->callback)
        request->callback(texture);
    delete request;
}

// Searches finished results only, and clears just the first match. A request the loader has not
// finished keeps its callback.
void TextureCache::unbindImageAsync(const std::string& filename)
{
    if (!_loader)
        return;
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files ? files->fullPathForFilename(filename) : std::string();
    std::lock_guard<std::mutex> lock(_loader->resultMutex);
    for (_ImageInfo* info : _loader->results) {
        if (info->asyncStruct->filename == fullPath) {
            info->asyncStruct->callback = nullptr;
            break;
        }
    }
}

void TextureCache::unbindAllImageAsync()
{
    if (!_loader)
        return;
    std::lock_guard<std::mutex> lock(_loader->resultMutex);
    for (_ImageInfo* info : _loader->results)
        info->asyncStruct->callback = nullptr;
}

size_t TextureCache::getPendingResultCount() const
{
    if (!_loader)
        return 0;
    std::lock_guard<std::mutex> lock(_loader->resultMutex);
    return _loader->results.size();
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const
{
    auto entry = _textures.find(key);
    if (entry == _textures.end()) {
        FileUtils* files = FileUtils::getInstance();
        if (files)
            entry = _textures.find(files->fullPathForFilename(key));
    }
    return entry == _textures.end() ? nullptr : entry->second;
}

bool TextureCache::reloadTexture(const std::string& fileName)
{
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files ? files->fullPathForFilename(fileName) : std::string();
    if (fullPath.empty())
        return false;
    auto cached = _textures.find(fullPath);
    if (cached == _textures.end())
        return addImage(fullPath) != nullptr;

    Image* image = new (std::nothrow) Image();
    if (!image)
        return false;
    bool reloaded = false;
    // When the decode fails, the cached texture is left untouched.
    if (image->initWithImageFile(fullPath))
        reloaded = cached->second->initWithImage(image);
    image->release();
    return reloaded;
}

void TextureCache::removeAllTextures()
{
    // Swapping keeps the lock short; the textures are released after the loader can use the map
    // again.
    std::unordered_map<std::string, Texture2D*> textures;
    {
        auto lock = lockTextureMap();
        textures.swap(_textures);
    }
    for (auto& entry : textures) {
        _textureBytes -= getTextureCostMemory(entry.second);
        entry.second->release();
    }
}

void TextureCache::removeUnusedTextures()
{
    // Five 1024 × 1024 textures at 32 bits take exactly 20 MiB, so nothing is freed; a sixth
    // passes the limit, and then every unused texture goes, not just enough to get below it.
    if (_textureBytes <= kUnusedTexturesThreshold)
        return;
    for (auto entry = _textures.begin(); entry != _textures.end();) {
        // A count of 1 is the cache's own reference. The next position is taken first because
        // erasing invalidates only the erased entry's iterator.
        if (entry->second->getReferenceCount() == 1) {
            auto next = std::next(entry);
            eraseTexture(entry);
            entry = next;
        } else {
            ++entry;
        }
    }
}

void TextureCache::removeTexture(Texture2D* texture)
{
    if (!texture)
        return;
    for (auto entry = _textures.begin(); entry != _textures.end(); ++entry) {
        if (entry->second == texture) {
            // The loop has to end here, as its iterator is no longer valid.
            eraseTexture(entry);
            return;
        }
    }
}

void TextureCache::removeTextureForKey(const std::string& key)
{
    auto entry = _textures.find(key);
    if (entry == _textures.end()) {
        FileUtils* files = FileUtils::getInstance();
        if (files)
            entry = _textures.find(files->fullPathForFilename(key));
    }
    if (entry != _textures.end())
        eraseTexture(entry);
}

std::string TextureCache::getCachedTextureInfo() const
{
    std::string info;
    char line[4096];
    uint64_t totalBytes = 0;
    for (const auto& entry : _textures) {
        const Texture2D* texture = entry.second;
        const uint64_t bpp = texture->getBitsPerPixelForFormat();
        // Dividing bits by 8192 gives KB: 1024 × 1024 at 32 bits is 33,554,432 bits, or 4096 KB.
        const uint64_t bits =
            bpp * static_cast<uint64_t>(texture->getPixelsWide()) * static_cast<uint64_t>(texture->getPixelsHigh());
        totalBytes += bits / 8;
        std::memset(line, 0, sizeof(line));
        std::snprintf(
            line, sizeof(line), "\"%s\" rc=%lu id=%lu %lu x %lu @ %ld bpp => %lu KB\n", entry.first.c_str(),
            static_cast<unsigned long>(texture->getReferenceCount()), static_cast<unsigned long>(texture->getName()),
            static_cast<unsigned long>(texture->getPixelsWide()), static_cast<unsigned long>(texture->getPixelsHigh()),
            static_cast<long>(bpp), static_cast<unsigned long>(bits / 8192));
        info += line;
    }
    std::memset(line, 0, sizeof(line));
    // The KB and MB figures come from the sum made above, while the cache memory figure is the
    // running _textureBytes.
    std::snprintf(line, sizeof(line),
                  "TextureCache dumpDebugInfo: %ld textures, for %lu KB (%.2f MB)[cache memory %llu Byte]\n",
                  static_cast<long>(_textures.size()), static_cast<unsigned long>(totalBytes / 1024),
                  static_cast<double>(totalBytes) / (1024.0 * 1024.0), static_cast<unsigned long long>(_textureBytes));
    info += line;
    return info;
}

// Deletes queued work without calling back. waitForQuit joins the loader first; a running one
// could still add a result after the swap.
void TextureCache::dropPendingResults()
{
    if (!_loader)
        return;
    std::deque<_ImageInfo*> results;
    std::deque<AsyncStruct*> requests;
    {
        std::lock_guard<std::mutex> lock(_loader->resultMutex);
        results.swap(_loader->results);
    }
    {
        std::lock_guard<std::mutex> lock(_loader->requestMutex);
        requests.swap(_loader->requests);
    }
    for (_ImageInfo* info : results) {
        if (info->image)
            info->image->release();
        if (info->discarded)
            info->discarded->release();
        delete info->asyncStruct;
        delete info;
    }
    for (AsyncStruct* request : requests)
        delete request;
}

// Blocks while the loader decodes what is left in the queue, so it must not be called from the
// loader thread. A second call finds no thread and empty queues and does nothing more.
void TextureCache::waitForQuit()
{
    if (!_loader)
        return;
    {
        std::lock_guard<std::mutex> lock(_loader->requestMutex);
        _loader->needQuit = true;
    }
    _loader->sleepCondition.notify_one();
    if (_loader->thread) {
        _loader->thread->join();
        delete _loader->thread;
        _loader->thread = nullptr;
    }
    _loader->running = false;
    _loader->redecoding = nullptr;

    dropPendingResults();
    // The dropped requests will never be delivered to count this down, so it is reset here;
    // otherwise the next addImageAsync would not schedule the callback.
    if (_asyncRefCount > 0) {
        _asyncRefCount = 0;
        if (Scheduler* scheduler = directorScheduler())
            scheduler->unschedule(asyncCallbackSelector(), this);
    }
}

} // namespace kite
