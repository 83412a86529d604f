#include "runtime/RuntimeUtils.h"

#include <cstring>
#include <limits>
#include <new>

#include "2d/Node.h"
#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "platform/Image.h"
#include "renderer/CustomCommand.h"
#include "renderer/FrameBuffer.h"
#include "renderer/Renderer.h"
#include "runtime/Director.h"

namespace kite {
namespace utils {

std::vector<Node*> findChildren(const Node& node, const std::string& name)
{
    std::vector<Node*> found;
    node.enumerateChildren(name, [&found](Node* child) {
        found.push_back(child);
        return false;
    });
    return found;
}

namespace {

void onCaptureScreen(const std::function<void(bool, const std::string&)>& afterCaptured, const std::string& filename)
{
    FileUtils* fileUtils = FileUtils::getInstance();
    const std::string outputFile =
        fileUtils->isAbsolutePath(filename) ? filename : fileUtils->getWritablePath() + filename;

    bool succeeded = false;
    // Without a view there is no frame to read: the capture reports failure.
    GLView* view = Director::getInstance()->getOpenGLView();
    if (view) {
        const Size frame = view->getFrameSize();
        const int width = static_cast<int>(frame.width);
        const int height = static_cast<int>(frame.height);
        if (width > 0 && height > 0) {
            const size_t rowBytes = static_cast<size_t>(width) * 4;
            std::vector<unsigned char> pixels(rowBytes * static_cast<size_t>(height));
            std::vector<unsigned char> flipped(pixels.size());
            FrameBuffer::readBoundPixels(0, 0, width, height, pixels.data());
            // GL rows start at the bottom; the image's first row is the top of the screen.
            for (int row = 0; row < height; ++row)
                std::memcpy(&flipped[static_cast<size_t>(row) * rowBytes],
                            &pixels[static_cast<size_t>(height - 1 - row) * rowBytes], rowBytes);

            Image* image = new (std::nothrow) Image();
            if (image) {
                if (image->initWithRawData(flipped.data(), static_cast<long>(flipped.size()), width, height, 8, false))
                    succeeded = image->saveToFile(outputFile, true);
                image->release();
            }
        }
    }
    if (afterCaptured)
        afterCaptured(succeeded, outputFile);
}

} // namespace

void captureScreen(const std::function<void(bool succeeded, const std::string& outputFile)>& afterCaptured,
                   const std::string& filename)
{
    // One command for the process; a second call before the frame is drawn replaces what it saves.
    static CustomCommand captureScreenCommand;
    captureScreenCommand.init(std::numeric_limits<float>::max());
    captureScreenCommand.func = [afterCaptured, filename]() { onCaptureScreen(afterCaptured, filename); };
    Director::getInstance()->getRenderer()->addCommand(&captureScreenCommand);
}

} // namespace utils
} // namespace kite
