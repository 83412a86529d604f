#pragma once

// Fixes the screen's orientation from config.json's landscape setting: on Linux it decides
// whether the window is wider than tall. Reports rotations to the application.
class RootViewController
{
public:
    // The orientation values and masks of the platform.
    static constexpr int kPortrait = 1;
    static constexpr int kPortraitUpsideDown = 2;
    static constexpr int kLandscapeRight = 3;
    static constexpr int kLandscapeLeft = 4;
    static constexpr unsigned kPortraitMask = 0x2;
    static constexpr unsigned kLandscapeMask = 0x18;

    explicit RootViewController(bool landscape) : _landscape(landscape) {}

    bool isLandscape() const { return _landscape; }
    bool shouldAutorotateToInterfaceOrientation(int orientation) const;
    unsigned supportedInterfaceOrientations() const { return _landscape ? kLandscapeMask : kPortraitMask; }
    bool shouldAutorotate() const { return false; }
    bool prefersStatusBarHidden() const { return true; }
    // Tells the application the GL view's size; nothing before the director has a view.
    void didRotateFromInterfaceOrientation(int fromOrientation);

    // A window size turned to the orientation: the longer side across in landscape, down in
    // portrait.
    void orientWindowSize(int& width, int& height) const;

private:
    bool _landscape;
};
