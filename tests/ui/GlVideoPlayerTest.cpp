/*
 * Checks how a VideoPlayer drives the native view behind it, with a recording view in place of a
 * real player. SetUp installs a factory, so making a widget, by create() or by clone(), makes a
 * recording view with a fresh log and leaves that log in s_lastLog. Calls go from the widget to
 * the view and end up as lines in the log. Events go the other way: a test queues numbers, and the
 * view's update() hands them to the sink, from which the widget sets its playing state and calls
 * its listener.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/UiTestSupport.h"

#include "ui/VideoPlayer.h"

using namespace kite;
using kite::experimental::ui::VideoFrame;
using kite::experimental::ui::VideoNativeView;
using kite::experimental::ui::VideoPlayer;

namespace {

// A native view that writes down every call, and reports the events a test queues at the next
// update, as a platform player would.
class RecordingVideoView : public VideoNativeView
{
public:
    RecordingVideoView(EventSink sink, std::shared_ptr<std::vector<std::string>> log)
        : _sink(std::move(sink)), _log(std::move(log))
    {
    }
    // The log is shared with the test, so this last entry can still be read once the view is gone.
    ~RecordingVideoView() override { _log->push_back("destroyed"); }

    void setFrame(int left, int top, int width, int height) override
    {
        _log->push_back("frame " + std::to_string(left) + " " + std::to_string(top) + " " + std::to_string(width) +
                        " " + std::to_string(height));
    }
    void setURL(int source, const std::string& url) override
    {
        _log->push_back("url " + std::to_string(source) + " " + url);
    }
    void play() override { _log->push_back("play"); }
    void pause() override { _log->push_back("pause"); }
    void resume() override { _log->push_back("resume"); }
    void stop() override { _log->push_back("stop"); }
    void seekTo(float sec) override { _log->push_back("seek " + std::to_string(sec)); }
    void setVisible(bool visible) override { _log->push_back(visible ? "visible" : "hidden"); }
    void setKeepRatioEnabled(bool enabled) override { _log->push_back(enabled ? "keep ratio" : "fill"); }
    void setFullScreenEnabled(bool enabled) override
    {
        _fullScreen = enabled;
        _log->push_back(enabled ? "full screen" : "in place");
    }
    bool isFullScreenEnabled() const override { return _fullScreen; }
    // Matches the window, where 640 pixels show 320 points, so frames reach the log in points.
    float contentScaleFactor() const override { return 2.0f; }
    const VideoFrame* update() override
    {
        std::vector<int> events;
        // Swapped out before the loop, so a listener that queues another event neither disturbs
        // the iteration nor gets it delivered before the next update.
        events.swap(queued);
        for (int event : events)
            _sink(event);
        return nullptr;
    }

    std::vector<int> queued;

private:
    EventSink _sink;
    std::shared_ptr<std::vector<std::string>> _log;
    bool _fullScreen = false;
};

// The calls of the last player made; each widget's player writes to a log of its own.
std::shared_ptr<std::vector<std::string>> s_lastLog;

class GlVideoPlayerTest : public test::UiSceneFixture
{
protected:
    // The frame, scale and window of the placement case: 640 x 1136 pixels showing 320 x 568 points.
    GlVideoPlayerTest() : UiSceneFixture("video-player", 640, 1136) {}

    void SetUp() override
    {
        UiSceneFixture::SetUp();
        // Set after the base SetUp, replacing the design size used there, so that one point is two
        // pixels in both directions.
        view->setDesignResolutionSize(320, 568, ResolutionPolicy::EXACT_FIT);
        experimental::ui::setVideoNativeViewFactory([](VideoNativeView::EventSink sink) {
            // A new log per view and not a cleared one: a test that holds the earlier pointer
            // keeps the earlier view's calls.
            s_lastLog = std::make_shared<std::vector<std::string>>();
            return std::make_unique<RecordingVideoView>(std::move(sink), s_lastLog);
        });
    }
    void TearDown() override
    {
        // The factory is global, so an empty one is put back to keep later tests from getting
        // recording views.
        experimental::ui::setVideoNativeViewFactory({});
        UiSceneFixture::TearDown();
    }
    static RecordingVideoView* native(VideoPlayer* player)
    {
        // Valid only for players made while this fixture's factory was installed.
        return static_cast<RecordingVideoView*>(player->nativeView());
    }
    // Empties the log as it returns it, so each comparison sees just the calls since the last one.
    static std::vector<std::string> take(std::vector<std::string>& log)
    {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }
};

TEST_F(GlVideoPlayerTest, NativeFrameFollowsTheWidgetOnlyWhenItsTransformChanges)
{
    VideoPlayer* player = VideoPlayer::create();
    // Copied right after create(), since the next player made points s_lastLog elsewhere.
    auto log = s_lastLog;
    player->setAnchorPoint(Vec2::ZERO);
    player->setContentSize(Size(100, 100));
    player->setPosition(Vec2(10, 20));
    scene->addChild(player);
    director->mainLoop();
    // The native frame counts from the top: 568 - (20 + 100) = 448. In pixels the left edge is 20
    // and the width 200, and the content scale factor of 2 brings them back to 10 and 100.
    EXPECT_EQ(take(*log), (std::vector<std::string>{"frame 10 448 100 100"}));
    director->mainLoop();
    EXPECT_TRUE(take(*log).empty()) << "an unchanged transform sends no frame";
    player->setPosition(Vec2(30, 20));
    director->mainLoop();
    EXPECT_EQ(take(*log), (std::vector<std::string>{"frame 30 448 100 100"}));
}

TEST_F(GlVideoPlayerTest, CallsWaitForASourceAndKeepRatioIsSentOnlyWhenItChanges)
{
    VideoPlayer* player = VideoPlayer::create();
    auto log = s_lastLog;
    std::vector<int> events;
    player->addEventListener([&](Ref*, VideoPlayer::EventType type) { events.push_back(static_cast<int>(type)); });
    // With no source set, none of these is kept for later. The list checked at the end starts with
    // the url, and a replayed call would show up there as "pause" or "seek 2.000000".
    player->play();
    player->pause();
    player->seekTo(2);
    player->stop();
    player->setVisible(false);
    scene->addChild(player);
    director->mainLoop();
    take(*log); // the first frame
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(player->isPlaying());

    player->setFileName("clips/intro.mp4");
    player->play();
    player->seekTo(1.5f);
    // Of the three calls one reaches the view: false is already the state, the first true changes
    // it, and the second true changes nothing.
    player->setKeepAspectRatioEnabled(false);
    player->setKeepAspectRatioEnabled(true);
    player->setKeepAspectRatioEnabled(true);
    // The url goes through unchanged, space included, with source 1 where a file name has source
    // 0.
    player->setURL("http://example.invalid/a b.webm");
    EXPECT_EQ(player->getFileName(), "http://example.invalid/a b.webm");
    EXPECT_EQ(take(*log), (std::vector<std::string>{"url 0 clips/intro.mp4", "play", "seek 1.500000", "keep ratio",
                                                    "url 1 http://example.invalid/a b.webm"}));
}

TEST_F(GlVideoPlayerTest, EventsReachTheListenerAndSetIsPlaying)
{
    VideoPlayer* player = VideoPlayer::create();
    scene->addChild(player);
    std::vector<std::pair<Ref*, int>> heard;
    player->addEventListener(
        [&](Ref* sender, VideoPlayer::EventType type) { heard.emplace_back(sender, static_cast<int>(type)); });
    player->setFileName("clip.mp4");
    // Event 0 starts playing, while 1, 2 and 3 end it. A 0 comes before each of those, so every
    // false is a real change and not a state left over.
    const struct
    {
        int event;
        bool playing;
    } cases[] = {{0, true}, {1, false}, {0, true}, {3, false}, {0, true}, {2, false}};
    for (const auto& c : cases) {
        // Delivered by the widget's update in the next main loop pass, so one event is queued and
        // one frame run per case.
        native(player)->queued.push_back(c.event);
        director->mainLoop();
        EXPECT_EQ(player->isPlaying(), c.playing) << "after event " << c.event;
        ASSERT_FALSE(heard.empty());
        // The cast makes the pair's type equal to the stored one; the sender has to be the widget
        // itself.
        EXPECT_EQ(heard.back(), std::make_pair(static_cast<Ref*>(player), c.event));
    }
    EXPECT_EQ(heard.size(), 6u);
    // A second listener replaces the first.
    int second = 0;
    player->addEventListener([&](Ref*, VideoPlayer::EventType) { ++second; });
    native(player)->queued.push_back(0);
    director->mainLoop();
    EXPECT_EQ(heard.size(), 6u);
    EXPECT_EQ(second, 1);
}

// Each widget owns its native view: the clone opens the copied source, stopped, and either may go first.
TEST_F(GlVideoPlayerTest, CloneHasItsOwnNativeViewAndEitherMayGoFirst)
{
    for (bool modelFirst : {true, false}) {
        SCOPED_TRACE(modelFirst ? "model first" : "clone first");
        VideoPlayer* model = VideoPlayer::create();
        // The widget is not in a scene, so without this its last reference would go when the pool
        // is drained further down.
        model->retain();
        auto modelLog = s_lastLog;
        int heard = 0;
        model->addEventListener([&](Ref*, VideoPlayer::EventType) { ++heard; });
        model->setFileName("clip.mp4");
        model->setKeepAspectRatioEnabled(true);
        native(model)->queued.push_back(0);
        // Called by hand, because a widget outside the scene is not updated by the main loop.
        native(model)->update();
        ASSERT_TRUE(model->isPlaying());

        auto* clone = static_cast<VideoPlayer*>(model->clone());
        clone->retain();
        auto cloneLog = s_lastLog;
        // Cloning ran the factory again, so s_lastLog now belongs to the clone's view.
        ASSERT_NE(cloneLog, modelLog);
        ASSERT_NE(clone->nativeView(), model->nativeView());
        EXPECT_EQ(clone->getFileName(), "clip.mp4");
        EXPECT_TRUE(clone->isKeepAspectRatioEnabled());
        EXPECT_FALSE(clone->isPlaying()) << "opened, not started";
        // The setting goes out before the source, and there is no "play": the model was playing,
        // but that state is not copied.
        EXPECT_EQ(*cloneLog, (std::vector<std::string>{"keep ratio", "url 0 clip.mp4"}));
        native(clone)->queued.push_back(3);
        native(clone)->update();
        // One event from the model's view and one from the clone's, both counted by the same
        // listener. It refers to the local counter, so both widgets have to be gone before this
        // round ends.
        EXPECT_EQ(heard, 2) << "the listener is copied";

        director->mainLoop(); // the pool lets go: only the test holds them now
        (modelFirst ? model : clone)->release();
        // The widget's view goes with it, and the other log must not end the same way, which it
        // would if the two shared a view.
        EXPECT_EQ((modelFirst ? modelLog : cloneLog)->back(), "destroyed");
        EXPECT_NE((modelFirst ? cloneLog : modelLog)->back(), "destroyed");
        (modelFirst ? clone : model)->release();
        EXPECT_EQ(modelLog->back(), "destroyed");
        EXPECT_EQ(cloneLog->back(), "destroyed");
    }
}

} // namespace
