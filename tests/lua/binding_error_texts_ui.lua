-- The count errors of the hand-written UI, media, editor and node-tree loader bindings with their exact texts (the
-- position Lua adds in front left out), and the self checks of each function that takes one: nil,
-- an object of another class and a destroyed object all raise. A call that fails changes nothing
-- a script can see, and holds no function.
local check = require "support.check"
local registry = require "support.registry"

local here = debug.getinfo(1, "S").source:match("^@?(.*/)") or "./"
local picture = here .. "../fixtures/ui/solid-100x40.png"
local scene = kt.Scene:create()
kt.Director:getInstance():runWithScene(scene)
local f = function() end

-- Objects of each class that are gone by the time they are called: nothing holds them.
local gone = {
    widget = ktui.ImageView:create(),
    checkBox = ktui.CheckBox:create(),
    slider = ktui.Slider:create(),
    textField = ktui.TextField:create(),
    pageView = ktui.PageView:create(),
    scrollView = ktui.ScrollView:create(),
    listView = ktui.ListView:create(),
    parameter = ktui.LinearLayoutParameter:create(),
    editBox = ktui.EditBox:create({width = 50, height = 30}, picture, 0),
    focus = kt.EventListenerFocus:create(),
    webView = ktexp.WebView:create(),
    videoPlayer = ktexp.VideoPlayer:create(),
    animation = kts.Armature:create():getAnimation(),
    bone = kts.Bone:create("gone"),
    timeline = kts.ActionTimeline:create(),
}
step(1)

local widget = ktui.ImageView:create()
local checkBox = ktui.CheckBox:create()
local slider = ktui.Slider:create()
local textField = ktui.TextField:create()
local pageView = ktui.PageView:create()
local scrollView = ktui.ScrollView:create()
local listView = ktui.ListView:create()
local editBox = ktui.EditBox:create({width = 50, height = 30}, picture, 0)
local webView = ktexp.WebView:create()
local videoPlayer = ktexp.VideoPlayer:create()
local armature = kts.Armature:create()
for _, child in ipairs({widget, checkBox, slider, textField, pageView, scrollView, listView, editBox, webView,
                        videoPlayer, armature}) do
    scene:addChild(child)
end
local parameter = ktui.LinearLayoutParameter:create()
parameter:retain()
parameter:setMargin({left = 1, top = 2, right = 3, bottom = 4})
local focus = kt.EventListenerFocus:create()
focus:retain()
local animation = armature:getAnimation()
local bone = kts.Bone:create("kept")
armature:addBone(bone, "")
local manager = kts.ArmatureDataManager:getInstance()
local timeline = kts.ActionTimeline:create()
timeline:retain()
local node = kt.Node:create()
scene:addChild(node)

local function snapshot()
    local margin = parameter:getMargin()
    return table.concat({
        registry.functionCount(), margin.left, margin.top, margin.right, margin.bottom,
        tostring(bone:getIgnoreMovementBoneData()), scene:getChildrenCount(), armature:getChildrenCount(),
    }, " ")
end

local A = "%s has wrong number of arguments: %d, was expecting %d\n "
local C = "%s has wrong number of arguments: %d, was expecting %d"
local N = "%s has wrong number of arguments: %d, was expecting %d\n"
local EDIT = "%s function of EditBox  has wrong number of arguments: %d, was expecting %d\n"
local BONE = "'%s' function of Bone  has wrong number of arguments: %d, was expecting %d\n"
local function text(form, name, count, expected)
    return string.format(form, name, count, expected)
end
-- The texts that name the method and its class: "'method' function of Class has ...\n".
local function of(class, method, count, expected)
    return string.format("'%s' function of %s has wrong number of arguments: %d, was expecting %d\n", method, class,
                         count, expected)
end
local function selfError(wrapper)
    return "invalid 'self' in function '" .. wrapper .. "'"
end

local cases = {
    -- widget listeners
    {function() widget:addTouchEventListener() end, of("Widget", "addTouchEventListener", 0, 1)},
    {function() widget:addTouchEventListener(f, f) end, of("Widget", "addTouchEventListener", 2, 1)},
    {function() widget:addClickEventListener() end, of("Widget", "addClickEventListener", 0, 1)},
    {function() checkBox:addEventListener(f, f) end, of("CheckBox", "addEventListener", 2, 1)},
    {function() slider:addEventListener() end, of("Slider", "addEventListener", 0, 1)},
    {function() textField:addEventListener(f, 1) end, of("TextField", "addEventListener", 2, 1)},
    {function() pageView:addEventListener() end, of("PageView", "addEventListener", 0, 1)},
    {function() scrollView:addEventListener(f, f, f) end, of("ScrollView", "addEventListener", 3, 1)},
    {function() listView:addEventListener() end, of("ListView", "addEventListener", 0, 1)},
    {function() listView:addScrollViewEventListener(f, f) end, of("ListView", "addScrollViewEventListener", 2, 1)},
    -- margins, edit box, focus listener
    {function() parameter:setMargin({left = 9}, {}) end, of("LayoutParameter", "setMargin", 2, 1)},
    {function() parameter:setMargin() end, of("LayoutParameter", "setMargin", 0, 1)},
    {function() parameter:getMargin(1) end, of("LayoutParameter", "getMargin", 1, 0)},
    {function() editBox:registerScriptEditBoxHandler() end, text(EDIT, "ktui.EditBox:registerScriptEditBoxHandler", 0, 1)},
    {function() editBox:unregisterScriptEditBoxHandler(f) end,
        text(EDIT, "ktui.EditBox:unregisterScriptEditBoxHandler", 1, 0)},
    {function() kt.EventListenerFocus:create(1) end, text(N, "kt.EventListenerFocus:create", 1, 0)},
    {function() focus:registerScriptHandler() end, text(N, "kt.EventListenerFocus:registerScriptHandler", 0, 1)},
    {function() focus:registerScriptHandler(f, f) end, text(N, "kt.EventListenerFocus:registerScriptHandler", 2, 1)},
    {function() focus:clone(1) end, text(N, "kt.EventListenerFocus:clone", 1, 0)},
    -- web view and video player
    {function() webView:setOnShouldStartLoading() end, text(A, "ktexp.WebView:setOnShouldStartLoading", 0, 1)},
    {function() webView:setOnDidFinishLoading(f, f) end, text(A, "ktexp.WebView:setOnDidFinishLoading", 2, 1)},
    {function() webView:setOnDidFailLoading() end, text(A, "ktexp.WebView:setOnDidFailLoading", 0, 1)},
    {function() videoPlayer:addEventListener(f, f) end, text(A, "ktexp.VideoPlayer:addEventListener", 2, 1)},
    -- armature, timeline and custom readers
    {function() animation:setMovementEventCallFunc() end, of("ArmatureAnimation", "setMovementEventCallFunc", 0, 1)},
    {function() animation:setFrameEventCallFunc(f, f) end, of("ArmatureAnimation", "setFrameEventCallFunc", 2, 1)},
    {function() manager:addArmatureFileInfoAsync(f) end, of("ArmatureDataManager", "addArmatureFileInfoAsync", 1, 1)},
    {function() manager:addArmatureFileInfoAsync("a", "b", f) end,
        of("ArmatureDataManager", "addArmatureFileInfoAsync", 3, 1)},
    {function() manager:addArmatureFileInfoAsync("a", "b", "c", "d", f) end,
        of("ArmatureDataManager", "addArmatureFileInfoAsync", 5, 1)},
    {function() bone:setIgnoreMovementBoneData() end, text(BONE, "setIgnoreMovementBoneData", 0, 1)},
    {function() bone:setIgnoreMovementBoneData(true, true) end, text(BONE, "setIgnoreMovementBoneData", 2, 1)},
    {function() bone:getIgnoreMovementBoneData(true) end, text(BONE, "getIgnoreMovementBoneData", 1, 0)},
    {function() kts.ActionTimelineCache:getInstance(1) end, text(A, "kts.ActionTimelineCache:getInstance", 1, 0)},
    {function() timeline:setFrameEventCallFunc() end, of("ActionTimeline", "setFrameEventCallFunc", 0, 1)},
    {function() kts.CustomGUIReader:create("Probe", f) end, text(C, "kts.CustomGUIReader:create", 2, 3)},
    -- A class name that is not a string raises the count text too.
    {function() kts.CustomGUIReader:create({}, f, f) end, text(C, "kts.CustomGUIReader:create", 3, 3)},
    -- node-tree loader; a file that is not a string raises the count text too
    {function() kt.StudioLoader:createNode() end, text(C, "kt.StudioLoader:createNode", 0, 1)},
    {function() kt.StudioLoader:createNode("x.csb", f, f) end, text(C, "kt.StudioLoader:createNode", 3, 1)},
    {function() kt.StudioLoader:createNode({}, f) end, text(C, "kt.StudioLoader:createNode", 2, 1)},
    {function() kt.StudioLoader:createTimeline() end, text(A, "kt.StudioLoader:createTimeline", 0, 1)},
    {function() kt.StudioLoader:createTimeline("x.csb", f) end, text(A, "kt.StudioLoader:createTimeline", 2, 1)},
}

-- Self checks: each function with a self, its arguments that would pass, the object that is gone
-- and the name the error gives.
local selfCases = {
    {ktui.Widget.addTouchEventListener, {f}, gone.widget, "tolua_kite_ui_Widget_addTouchEventListener"},
    {ktui.Widget.addClickEventListener, {f}, gone.widget, "tolua_kite_ui_Widget_addClickEventListener"},
    {ktui.CheckBox.addEventListener, {f}, gone.checkBox, "tolua_kite_ui_CheckBox_addEventListener"},
    {ktui.Slider.addEventListener, {f}, gone.slider, "tolua_kite_ui_Slider_addEventListener"},
    {ktui.TextField.addEventListener, {f}, gone.textField, "tolua_kite_ui_TextField_addEventListener"},
    {ktui.PageView.addEventListener, {f}, gone.pageView, "tolua_kite_ui_PageView_addEventListener"},
    {ktui.ScrollView.addEventListener, {f}, gone.scrollView, "tolua_kite_ui_ScrollView_addEventListener"},
    {ktui.ListView.addEventListener, {f}, gone.listView, "tolua_kite_ui_ListView_addEventListener"},
    {ktui.ListView.addScrollViewEventListener, {f}, gone.listView,
        "tolua_kite_ui_ListView_addScrollViewEventListener"},
    {ktui.LayoutParameter.setMargin, {{left = 9}}, gone.parameter, "tolua_kite_ui_LayoutParameter_setMargin"},
    {ktui.LayoutParameter.getMargin, {}, gone.parameter, "tolua_kite_ui_LayoutParameter_getMargin"},
    {ktui.EditBox.registerScriptEditBoxHandler, {f}, gone.editBox,
        "tolua_kite_ui_EditBox_registerScriptEditBoxHandler"},
    {ktui.EditBox.unregisterScriptEditBoxHandler, {}, gone.editBox,
        "tolua_kite_ui_EditBox_unregisterScriptEditBoxHandler"},
    {kt.EventListenerFocus.registerScriptHandler, {f}, gone.focus,
        "tolua_kite_EventListenerFocus_registerScriptHandler"},
    {kt.EventListenerFocus.clone, {}, gone.focus, "tolua_kite_EventListenerFocus_clone"},
    {ktexp.WebView.setOnShouldStartLoading, {f}, gone.webView,
        "lua_kite_experimental_webview_WebView_setOnShouldStartLoading"},
    {ktexp.WebView.setOnDidFinishLoading, {f}, gone.webView,
        "lua_kite_experimental_webview_WebView_setOnDidFinishLoading"},
    {ktexp.WebView.setOnDidFailLoading, {f}, gone.webView, "lua_kite_experimental_webview_WebView_setOnDidFailLoading"},
    {ktexp.VideoPlayer.addEventListener, {f}, gone.videoPlayer,
        "lua_kite_experimental_video_VideoPlayer_addEventListener"},
    {kts.ArmatureAnimation.setMovementEventCallFunc, {f}, gone.animation,
        "tolua_kite_studio_ArmatureAnimation_setMovementEventCallFunc"},
    {kts.ArmatureAnimation.setFrameEventCallFunc, {f}, gone.animation,
        "tolua_kite_studio_ArmatureAnimation_setFrameEventCallFunc"},
    -- The data manager is the one instance for the whole run: it cannot be gone.
    {kts.ArmatureDataManager.addArmatureFileInfoAsync, {"x.json", f}, nil,
        "tolua_kite_studio_ArmatureDataManager_addArmatureFileInfoAsync"},
    {kts.Bone.setIgnoreMovementBoneData, {true}, gone.bone, "tolua_kite_studio_Bone_setIgnoreMovementBoneData"},
    {kts.Bone.getIgnoreMovementBoneData, {}, gone.bone, "tolua_kite_studio_Bone_getIgnoreMovementBoneData"},
    {kts.ActionTimeline.setFrameEventCallFunc, {f}, gone.timeline,
        "tolua_kite_studio_ActionTimeline_setFrameEventCallFunc"},
}

local before = snapshot()
local function expect(i, got, expected)
    if got ~= expected then
        error(string.format("case %s: expected %q, got %q", i, expected, tostring(got)))
    end
    local after = snapshot()
    if after ~= before then
        error(string.format("case %s changed state: %s -> %s", i, before, after))
    end
end
for i, case in ipairs(cases) do
    expect(i, check.errorText(case[1]), case[2])
end
for i, case in ipairs(selfCases) do
    local fn, args, destroyed, expected = case[1], case[2], case[3], selfError(case[4])
    check.truthy(type(fn) == "function", "self " .. i .. " is bound")
    expect("self " .. i .. " nil", check.errorText(fn, nil, unpack(args)), expected)
    -- A node is no object of any of these classes.
    expect("self " .. i .. " foreign", check.errorText(fn, node, unpack(args)), expected)
    if destroyed then
        expect("self " .. i .. " gone", check.errorText(fn, destroyed, unpack(args)), expected)
    end
end
parameter:release()
focus:release()
timeline:release()
scene:removeAllChildren()
step(1)
