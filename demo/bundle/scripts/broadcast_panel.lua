-- The demo's broadcast bar: each broadcast's bytes are its text (written by
-- tools/make_panel_fixtures.py).
function broadcast_panel_show_broad(label, tag, data, length, code)
    label:setString(data)
    io.stdout:write("demo: broadcast shows " .. data .. "\n")
    io.stdout:flush()
end
