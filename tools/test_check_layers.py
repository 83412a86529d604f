#!/usr/bin/env python3
"""The layer check on small trees of its own: what it accepts, what it names."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402


def make_tree(files):
    root = tempfile.mkdtemp(prefix="layers-")
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write(text)
    return root


class CheckLayersTest(unittest.TestCase):
    def test_cases(self):
        base = {
            "engine/math/Vec2.h": "#pragma once\n",
            "engine/base/Ref.h": '#include "math/Vec2.h"\n',
            "engine/platform/FileUtils.h": '#include "base/Ref.h"\n',
            "engine/renderer/Renderer.h": '#include "platform/FileUtils.h"\n',
            "engine/2d/Node.h": '#include "renderer/Renderer.h"\n#include "runtime/Director.h"\n',
            "engine/runtime/Director.h": '#include "2d/Node.h"\n',
            "engine/lua/core/LuaStack.h": '#include "runtime/Director.h"\n',
            "engine/lua/bind/2d/Nodes.cpp": '#include "lua/core/LuaStack.h"\n#include "2d/Node.h"\n',
            "client/app/App.cpp": '#include "lua/core/LuaStack.h"\n#include "engine/2d/Node.h"\n',
        }
        cases = [
            # (extra files, expected problem substrings)
            ({}, []),
            ({"engine/base/Bad.cpp": '#include <vector>\n\n#include "2d/Node.h"\n'},
             ["engine/base/Bad.cpp:3: includes 2d/Node.h (engine/base may not include engine/2d)"]),
            ({"engine/renderer/Bad.cpp": '#include "runtime/Director.h"\n'},
             ["engine/renderer/Bad.cpp:1: includes runtime/Director.h"]),
            ({"engine/math/Bad.h": '#include "../base/Ref.h"\n'},
             ["engine/math/Bad.h:1: includes ../base/Ref.h (engine/math may not include engine/base)"]),
            ({"engine/2d/Gl.cpp": "#include <GLES2/gl2.h>\n"},
             ["engine/2d/Gl.cpp:1: includes <GLES2/gl2.h>"]),
            ({"engine/renderer/Gl.cpp": "#include <GLES2/gl2.h>\n",
              "engine/platform/linux/egl/Win.cpp": "#include <SDL2/SDL.h>\n#include <EGL/egl.h>\n"}, []),
            # System libraries stay with the backend or layer that links them.
            ({"engine/platform/linux/Files.cpp": "#include <SDL.h>\n",
              "engine/2d/Sound.cpp": "#include <AL/al.h>\n",
              "engine/2d/Font.cpp": "#include <ft2build.h>\n"},
             ["engine/2d/Sound.cpp:1: includes <AL/al.h>", "engine/platform/linux/Files.cpp:1: includes <SDL.h>"]),
            # A backend's headers are for its own folder and the program that picks it.
            ({"engine/platform/linux/sdl/Window.h": "\n",
              "engine/renderer/View.cpp": '#include "platform/linux/sdl/Window.h"\n',
              "client/app/Shell.cpp": '#include "platform/linux/sdl/Window.h"\n'},
             ["engine/renderer/View.cpp:1: includes platform/linux/sdl/Window.h (only engine/platform/linux/sdl, "
              "client/app may include"]),
            ({"engine/renderer/Egl.cpp": "#include <EGL/egl.h>\n"},
             ["engine/renderer/Egl.cpp:1: includes <EGL/egl.h>"]),
            ({"engine/base/Client.cpp": '#include "client/app/App.h"\n', "client/app/App.h": "\n"},
             ["engine/base/Client.cpp:1: includes client/app/App.h"]),
            ({"engine/newfolder/X.cpp": "\n"}, ["engine/newfolder/X.cpp: folder not in the layer table"]),
            # The Lua layer's parts: the core names no binding, the bindings no service.
            ({"engine/lua/core/Stack.cpp": '#include "lua/bind/2d/Nodes.h"\n', "engine/lua/bind/2d/Nodes.h": "\n"},
             ["engine/lua/core/Stack.cpp:1: includes lua/bind/2d/Nodes.h (engine/lua/core may not include "
              "engine/lua/bind)"]),
            ({"engine/lua/bind/Gl.cpp": '#include "lua/services/GLNode.h"\n', "engine/lua/services/GLNode.h": "\n"},
             ["engine/lua/bind/Gl.cpp:1: includes lua/services/GLNode.h"]),
            # Client code names client headers from client/: down the pipeline is fine, up is not.
            ({"client/net/Session.cpp": '#include "game/Facade.h"\n', "client/game/Facade.h": "\n"},
             ["client/net/Session.cpp:1: includes game/Facade.h (client/net may not include client/game)"]),
            ({"client/game/Command.cpp": '#include "scenes/SceneBase.h"\n#include "net/Session.h"\n',
              "client/scenes/SceneBase.h": '#include "game/Mediator.h"\n#include "update/Updater.h"\n',
              "client/update/Updater.h": '#include "game/Mediator.h"\n',
              "client/game/Mediator.h": '#include "mvc/Facade.h"\n',
              "client/mvc/Facade.h": "\n", "client/net/Session.h": "\n"},
             ["client/game/Command.cpp:1: includes scenes/SceneBase.h (client/game may not include client/scenes)"]),
            ({"client/update/Patch.cpp": '#include "scenes/Launcher.h"\n', "client/scenes/Launcher.h": "\n"},
             ["client/update/Patch.cpp:1: includes scenes/Launcher.h (client/update may not include client/scenes)"]),
            # "lua/LuaStack.h" from client/lua is the engine's when the client has no such header.
            ({"client/lua/Api.cpp": '#include "lua/LuaStack.h"\n#include "lua/Api.h"\n#include "app/Shell.h"\n',
              "client/lua/Api.h": "\n", "client/app/Shell.h": '#include "lua/Api.h"\n'},
             ["client/lua/Api.cpp:3: includes app/Shell.h (client/lua may not include client/app)"]),
            ({"client/Loose.cpp": "\n"}, ["client/Loose.cpp: folder not in the layer table"]),
        ]
        for extra, expected in cases:
            with self.subTest(extra=sorted(extra)):
                files = dict(base)
                files.update(extra)
                problems = check_layers.check(make_tree(files))
                self.assertEqual(len(problems), len(expected), problems)
                for want, got in zip(expected, problems):
                    self.assertIn(want, got)

    def test_repository_follows_the_table(self):
        root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
        self.assertEqual(check_layers.check(os.path.abspath(root)), [])


if __name__ == "__main__":
    unittest.main()
