/*
 * Holds the strings that join the senders of notifications to the commands and mediators that act
 * on them. Names are compared by their text, so both sides should use the same constant.
 */
#pragma once

// The notification names of the application facade; every one is sent with an empty type.
class CAppConsts
{
public:
    static constexpr const char* START_UP = "start_up";
    static constexpr const char* SHUTDOWN = "shut_down";
    static constexpr const char* LOAD_DATA = "load_data";
    static constexpr const char* LOAD_DATA_COMPLETE = "load_data_complete";
    static constexpr const char* NET_SEND = "net_send";
    // The body must be a ProtocolUtils or null, as NetRecvCommand casts it unchecked.
    static constexpr const char* NET_RECV = "net_recv";
    // BroadcastMediator sends it with a uiOperatorParam as the body.
    static constexpr const char* UI_OPERATOR = "ui_operator";
    static constexpr const char* SHOW_ALERT = "show_alert";
    static constexpr const char* CHANGE_SCENE = "change_scene";
    static constexpr const char* SHOW_WAITING = "show_waiting";
    static constexpr const char* HIDE_WAITING = "hide_waiting";
    static constexpr const char* CATCH_BROADCAST = "catch_broadcast";
    static constexpr const char* SHOW_BROADCAST = "show_broadcast";
    static constexpr const char* HIDE_BROADCAST = "hide_broadcast";
    static constexpr const char* CLOSE_BROADCAST = "close_broadcast";
};
