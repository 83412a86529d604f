#!/usr/bin/env python3
"""Generator tests on a small engine of their own: python3 test_bindgen.py (needs clang.cindex)."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))

HEADERS = {
    "base/Ref.h": """
        #pragma once
        namespace kite {
        class Ref {
        public:
            void retain();
            void release();
            virtual ~Ref();
        protected:
            Ref();
        };
        }
    """,
    "2d/Shape.h": """
        #pragma once
        #include <string>
        #include <functional>
        #include "base/Ref.h"
        namespace kite {
        enum Corner { TOP_LEFT = 0, BOTTOM_RIGHT = 5 };
        enum class Fill : unsigned char { NONE, SOLID };
        class Painter;
        class Shape : public Ref {
        public:
            static Shape* create();
            static Shape* create(const std::string& name, int sides = 3);
            virtual void resize(float width, float height = 1.f, bool keep = false);
            virtual void add(Shape* child);
            virtual void add(Shape* child, int z);
            virtual void add(Shape* child, const std::string& name);
            void paint(Painter* painter);
            void setOwner(Shape* owner);
            void attach(Shape* first, Shape* second = nullptr);
            void each(const std::function<void(Shape*)>& visitor);
            bool save(const std::string& file, bool flat = false, std::function<void()> done = nullptr);
            void measure(float* width) const;
            void setCorner(Corner corner);
            void setFill(Fill fill);
            void clear();
            void clearWithCleanup(bool cleanup);
            void stop();
            const std::string& getName() const;
            const std::u16string& getWide() const;
            void _internal();
        };
        }
    """,
    "2d/Circle.h": """
        #pragma once
        #include "2d/Shape.h"
        namespace kite {
        class Circle : public Shape {
        public:
            Circle();
            void resize(float width, float height = 1.f, bool keep = false) override;
            void add(Shape* child, int z);
            void add(Shape* child, double scale);
            static Circle* create();
        };
        }
    """,
    "2d/Mesh.h": """
        #pragma once
        #include <vector>
        #include "base/Ref.h"
        namespace kite {
        struct Counter { int n; };
        class Mesh : public Ref {
        public:
            static Mesh* create(std::vector<unsigned short>& indices);
            void count(Counter& counter);
        };
        }
    """,
    "2d/Square.h": """
        #pragma once
        #include "2d/Shape.h"
        namespace kite {
        class Square : public Shape {
        public:
            const std::string& getName() const;
            void clear();
        };
        }
    """,
    "2d/Ring.h": """
        #pragma once
        #include "2d/Shape.h"
        namespace kite {
        class Ring : public Shape {
        public:
            using Shape::add;
            void add(Shape* child, int z) override;
            void add(Shape* child, int z, float width);
        };
        }
    """,
    "base/Profile.h": """
        #pragma once
        namespace kite {
        class Profile {
        public:
            int getLevel() const;
        };
        }
    """,
}

CONFIG = """
    module tk
    function register_all_test
    prefix test
    namespace kite

    class Ref
    class Shape
    class Circle
    class Profile
    class Mesh
    class Square
    class Ring
    keep Square getName
    rename Shape halt=stop
    join Shape clear=clear,clearWithCleanup
    nullable Shape setOwner.owner
    skip * /^_/
"""


class GeneratorTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="bindgen-test-")
        for path, text in HEADERS.items():
            full = os.path.join(cls.root, "engine", path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(textwrap.dedent(text))
        cls.config = os.path.join(cls.root, "test.bindings")
        with open(cls.config, "w") as f:
            f.write(textwrap.dedent(CONFIG))
        cls.out = os.path.join(cls.root, "out")
        subprocess.run([sys.executable, os.path.join(HERE, "bindgen.py"), "--source-root", cls.root,
                        "--out-dir", cls.out, "--depfile", os.path.join(cls.out, "b.d"), cls.config],
                       check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(cls.out, "manifest.json")) as f:
            cls.manifest = json.load(f)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def source(self, name):
        with open(os.path.join(self.out, name)) as f:
            return f.read()

    def functions(self, lua_class):
        return sorted(self.manifest["classes"][lua_class]["functions"])

    def test_function_lists_leave_out_overrides_and_keep_new_overloads(self):
        self.assertEqual(self.functions("tk.Shape"),
                         ["add", "attach", "clear", "create", "getName", "halt", "new", "resize", "save",
                          "setCorner", "setFill", "setOwner"])
        # resize only overrides; add gains an overload of its own (which hides the base's, as
        # in C++); a static create is always the class's own.
        self.assertEqual(self.functions("tk.Circle"), ["add", "create", "new"])
        self.assertEqual(self.manifest["classes"]["tk.Circle"]["functions"]["add"]["signatures"],
                         ["void add(kite::Shape *, int)", "void add(kite::Shape *, double)"])
        self.assertEqual(self.manifest["classes"]["tk.Circle"]["base"], "tk.Shape")
        self.assertEqual(self.manifest["modules"][0]["classes"], ["tk.Ref", "tk.Shape", "tk.Circle", "tk.Profile",
                                                                  "tk.Mesh", "tk.Square", "tk.Ring"])

    def test_using_declaration_keeps_the_base_forms_beside_a_new_overload(self):
        # Ring's own overload would hide the base's; its using-declaration brings them back, so
        # Lua takes every form C++ takes, the class's own first.
        self.assertEqual(self.functions("tk.Ring"), ["add", "new"])
        self.assertEqual(self.manifest["classes"]["tk.Ring"]["functions"]["add"]["signatures"],
                         ["void add(kite::Shape *, int)", "void add(kite::Shape *, int, float)",
                          "void add(kite::Shape *)", "void add(kite::Shape *, const std::string &)"])

    def test_kept_function_stands_beside_the_base_one(self):
        # getName hides the base's non-virtual one: kept, it calls the class's own; clear is
        # left to the base.
        self.assertEqual(self.functions("tk.Square"), ["getName", "new"])

    def test_skipped_functions_carry_their_reason(self):
        reasons = {s["function"]: s["reason"] for s in self.manifest["skipped"] if s["class"] == "tk.Shape"}
        self.assertIn("not exposed", reasons["paint"])
        self.assertIn("function object", reasons["each"])
        self.assertIn("float *", reasons["measure"])
        # Strings of wider characters are not Lua text.
        self.assertIn("no conversion", reasons["getWide"])
        self.assertEqual(reasons["_internal"], "left out by the configuration")

    def test_non_const_vectors_are_read_into_the_wrappers_copy(self):
        self.assertIn("create", self.functions("tk.Mesh"))
        self.assertIn("luaval_to_std_vector_ushort", self.source("2d/lua_test_Mesh.cpp"))
        reasons = {s["function"]: s["reason"] for s in self.manifest["skipped"] if s["class"] == "tk.Mesh"}
        self.assertIn("non-const reference", reasons["count"])

    def test_default_arguments_give_one_branch_per_count(self):
        text = self.source("2d/lua_test_Shape.cpp")
        body = text[text.index("lua_test_Shape_resize(lua_State"):]
        body = body[:body.index("\n}\n")]
        for count in (1, 2, 3):
            self.assertIn("if (argc == %d)" % count, body)
        self.assertNotIn("if (argc == 0)", body)
        self.assertIn('"tk.Shape:resize", argc, 1)', body)

    def test_defaulted_arguments_without_conversion_are_left_to_their_default(self):
        text = self.source("2d/lua_test_Shape.cpp")
        body = text[text.index("lua_test_Shape_save(lua_State"):]
        body = body[:body.index("\n}\n")]
        self.assertIn("if (argc == 1)", body)
        self.assertIn("if (argc == 2)", body)
        self.assertNotIn("if (argc == 3)", body)
        code = [line for line in body.split("\n") if not line.strip().startswith("//")]
        self.assertFalse(any("std::function" in line for line in code))

    def test_overloads_in_declaration_order_report_the_last_count(self):
        text = self.source("2d/lua_test_Shape.cpp")
        body = text[text.index("lua_test_Shape_add(lua_State"):]
        body = body[:body.index("\n}\n")]
        self.assertLess(body.index("int arg1"), body.index("std::string arg1"))
        self.assertIn('"tk.Shape:add", argc, 2)', body)
        create = text[text.index("lua_test_Shape_create(lua_State"):]
        self.assertIn(r'was expecting %d", "tk.Shape:create", argc, 2)', create[:create.index("\n}\n")])

    def body(self, name, wrapper):
        text = self.source(name)
        body = text[text.index(wrapper + "(lua_State"):]
        return body[:body.index("\n}\n")]

    def test_object_arguments_refuse_null_unless_listed_or_defaulted_to_null(self):
        # Every overload of add refuses a nil or destroyed child before the call.
        self.assertEqual(self.body("2d/lua_test_Shape.cpp", "lua_test_Shape_add").count("arg0 != nullptr"), 3)
        self.assertNotIn("!= nullptr", self.body("2d/lua_test_Shape.cpp", "lua_test_Shape_setOwner"))
        attach = self.body("2d/lua_test_Shape.cpp", "lua_test_Shape_attach")
        self.assertIn("arg0 != nullptr", attach)
        self.assertNotIn("arg1 != nullptr", attach)
        params = self.manifest["classes"]["tk.Shape"]["functions"]["attach"]["params"]
        self.assertEqual(params, [[{"name": "first", "reader": "luaval_to_object", "class": "tk.Shape", "nullable": False},
                                   {"name": "second", "reader": "luaval_to_object", "class": "tk.Shape",
                                    "nullable": True}]])
        self.assertEqual(self.manifest["classes"]["tk.Shape"]["functions"]["setCorner"]["params"],
                         [[{"name": "corner", "reader": "luaval_to_int32"}]])

    def test_a_nullable_entry_that_names_no_object_argument_is_an_error(self):
        config = os.path.join(self.root, "stale.bindings")
        with open(config, "w") as f:
            f.write(textwrap.dedent(CONFIG) + "nullable Shape setCorner.corner\n")
        run = subprocess.run([sys.executable, os.path.join(HERE, "bindgen.py"), "--source-root", self.root,
                              "--out-dir", os.path.join(self.root, "stale"), config], capture_output=True, text=True)
        self.assertNotEqual(run.returncode, 0)
        self.assertIn("nullable Shape setCorner.corner names no object argument", run.stderr + run.stdout)

    def test_renamed_and_joined_functions(self):
        text = self.source("2d/lua_test_Shape.cpp")
        self.assertIn('tolua_function(tolua_S, "halt", lua_test_Shape_stop);', text)
        self.assertIn('"tk.Shape:stop", argc, 0)', text)
        self.assertIn('tolua_function(tolua_S, "clear", lua_test_Shape_clear);', text)
        self.assertIn('"tk.Shape:clear", argc, 0)', text)
        self.assertIn("cobj->clearWithCleanup(arg0)", text)

    def test_a_number_that_is_no_integer_is_named_where_an_integer_is_read(self):
        # One form names NaN or an infinity once its reads fail; overloads refuse it before any form is
        # tried (another could take it as text), unless a form of that count reads a floating number there.
        self.assertIn('invalidArguments(tolua_S, "lua_test_Shape_setCorner", "tk.Shape:setCorner", {{2, "corner"}})',
                      self.body("2d/lua_test_Shape.cpp", "lua_test_Shape_setCorner"))
        add = self.body("2d/lua_test_Shape.cpp", "lua_test_Shape_add")
        self.assertIn('refuseNonFiniteIntegers(tolua_S, "tk.Shape:add", {{3, "z"}})', add)
        self.assertLess(add.index("refuseNonFiniteIntegers"), add.index("int arg1"))
        circle = self.body("2d/lua_test_Circle.cpp", "lua_test_Circle_add")
        self.assertIn("double arg1", circle)
        self.assertNotIn("refuseNonFiniteIntegers", circle)
        self.assertIn('invalidArguments(tolua_S, "lua_test_Shape_resize");',
                      self.body("2d/lua_test_Shape.cpp", "lua_test_Shape_resize"))
        # An array of integers is named too, when one of its elements is NaN or infinite.
        self.assertIn('invalidArguments(tolua_S, "lua_test_Mesh_create", "tk.Mesh:create", {{2, "indices", true}})',
                      self.body("2d/lua_test_Mesh.cpp", "lua_test_Mesh_create"))

    def test_enumerations_are_cast_within_their_range(self):
        text = self.source("2d/lua_test_Shape.cpp")
        self.assertIn("static_cast<kite::Corner>(kite::lua_binding::clamp(arg0, 0, 7))", text)
        self.assertIn("static_cast<kite::Fill>(static_cast<unsigned char>(arg0))", text)

    def test_constructor_and_registration(self):
        text = self.source("2d/lua_test_Circle.cpp")
        self.assertIn("new (std::nothrow) kite::Circle()", text)
        self.assertIn('tolua_cclass(tolua_S, "Circle", "tk.Circle", "tk.Shape", nullptr);', text)
        self.assertIn('g_luaType[typeid(kite::Circle).name()] = "tk.Circle";', text)
        module = self.source("lua_test_module.cpp")
        self.assertLess(module.index("lua_register_test_Ref("), module.index("lua_register_test_Shape("))
        self.assertLess(module.index("lua_register_test_Shape("), module.index("lua_register_test_Circle("))

    def test_plain_classes_are_collected_by_lua(self):
        text = self.source("base/lua_test_Profile.cpp")
        self.assertIn('tolua_pushusertype(tolua_S, cobj, "tk.Profile");', text)
        self.assertIn("tolua_register_gc(tolua_S, lua_gettop(tolua_S));", text)
        self.assertIn("delete static_cast<kite::Profile*>(tolua_tousertype(tolua_S, 1, nullptr));", text)
        self.assertIn('tolua_cclass(tolua_S, "Profile", "tk.Profile", "", lua_test_Profile_finalize);', text)
        self.assertEqual(self.functions("tk.Profile"), ["getLevel", "new"])

    def test_depfile_names_the_headers_read(self):
        with open(os.path.join(self.out, "b.d")) as f:
            deps = f.read()
        for path in HEADERS:
            self.assertIn(os.path.join(self.root, "engine", path), deps)

    def test_listing_needs_no_parse_and_names_what_is_written(self):
        # Each class's file lies in the folder of its header's area; the list is made without libclang.
        listed = subprocess.run([sys.executable, "-S", os.path.join(HERE, "bindgen.py"), "--list-outputs",
                                 "--source-root", self.root, "--out-dir", "OUT", self.config],
                                check=True, capture_output=True, text=True)
        names = listed.stdout.strip().split(";")
        self.assertEqual(names,
                         ["OUT/base/lua_test_Ref.cpp", "OUT/2d/lua_test_Shape.cpp", "OUT/2d/lua_test_Circle.cpp",
                          "OUT/base/lua_test_Profile.cpp", "OUT/2d/lua_test_Mesh.cpp", "OUT/2d/lua_test_Square.cpp",
                          "OUT/2d/lua_test_Ring.cpp", "OUT/lua_test_module.cpp",
                          "OUT/lua_test_auto.h"])
        # What the build compiles is what the generator wrote.
        for name in names:
            self.assertTrue(os.path.isfile(os.path.join(self.out, name[len("OUT/"):])), name)


TOLUA_CONFIG = """
    style tolua
    prefix Probe
    include probe/Probe.h

    class Probe collect=delete base="private kite::Ref"
        constant LIMIT 4
        new()
        new(string& name, ptr data=nullptr)
        new(ptr data, int length)
        delete
        method write(word value)
        method write(word value, text label)
        method watch(func handler=0)
        const size() -> number
        static find(string& key) -> obj<Probe>
        static make(string& key) -> own<Probe>
        get _name text
        var uLen uint
    end

    class Probe.Inner lua=Inner type=Probe::Inner in=Probe
        const name() -> text
    end

    class Mvc.Facade lua=Facade type=Mvc::Patterns::Facade in=Mvc.Patterns
        method add(obj<kite::Node>& node)
        method place(nobj<kite::Node|kt.Node> node)
    end

    open tolua_Probe_open
        types "Probe" "Probe::Inner"
        register Probe
        constant FIRST 1
        register Probe.Inner
        register Mvc.Facade
        invoke register_probe_by_hand
        function isProbe(text name) -> bool = probeNamed($1)
        function countOf(int n) -> number = probeCount($1)
        call tolua_Other_open
    end
"""


class ToluaStyleTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="bindgen-tolua-")
        cls.config = os.path.join(cls.root, "probe.bindings")
        with open(cls.config, "w") as f:
            f.write(textwrap.dedent(TOLUA_CONFIG))
        cls.out = os.path.join(cls.root, "out")
        subprocess.run([sys.executable, os.path.join(HERE, "bindgen.py"), "--out-dir", cls.out, cls.config],
                       check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(cls.out, "lua_Probe_tolua_Probe_open.cpp")) as f:
            cls.text = f.read()
        with open(os.path.join(cls.out, "manifest.json")) as f:
            cls.manifest = json.load(f)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def body(self, name):
        start = self.text.index("int %s(lua_State" % name)
        return self.text[start:self.text.index("\n}\n", start)]

    def test_registration_follows_the_declared_order(self):
        text = self.text[self.text.index("int tolua_Probe_open("):]
        order = ['tolua_usertype(tolua_S, "Probe")', 'tolua_usertype(tolua_S, "Probe::Inner")',
                 'tolua_cclass(tolua_S, "Probe", "Probe", "private kite::Ref", tolua_collect_Probe)',
                 'tolua_constant(tolua_S, "LIMIT", 4)', 'tolua_constant(tolua_S, "FIRST", 1)',
                 'tolua_module(tolua_S, "Probe", 0)', 'tolua_cclass(tolua_S, "Inner", "Probe::Inner", "", nullptr)',
                 'tolua_module(tolua_S, "Mvc", 0)', 'tolua_module(tolua_S, "Patterns", 0)',
                 'tolua_cclass(tolua_S, "Facade", "Mvc::Patterns::Facade", "", nullptr)', "register_probe_by_hand(tolua_S);",
                 'tolua_function(tolua_S, "isProbe", tolua_Probe_isProbe00);', "tolua_endmodule(tolua_S);\n    tolua_Other",
                 "tolua_Other_open(tolua_S);"]
        positions = [text.index(item) for item in order]
        self.assertEqual(positions, sorted(positions))
        # Every module and class table opened is closed again.
        self.assertEqual(text.count("tolua_beginmodule("), text.count("tolua_endmodule("))
        self.assertEqual(self.manifest["tolua_Probe_open"]["entries"][0]["members"],
                         ["LIMIT", "new", "new_local", ".call", "new", "new_local", ".call", "new", "new_local", ".call",
                          "delete", "write", "write",
                          "watch", "size", "find", "make", "_name", "uLen"])

    def test_later_overloads_fall_back_and_only_the_first_raises(self):
        first, second = self.body("tolua_Probe_Probe_write00"), self.body("tolua_Probe_Probe_write01")
        self.assertIn("tolua_error(tolua_S, \"#ferror in function 'write'.\", &tolua_err);", first)
        self.assertIn("return tolua_Probe_Probe_write00(tolua_S);", second)
        self.assertNotIn("tolua_error", second)
        self.assertIn("return tolua_Probe_Probe_new00_local(tolua_S);", self.body("tolua_Probe_Probe_new01_local"))

    def test_new_new_local_and_call(self):
        for line in ('tolua_function(tolua_S, "new", tolua_Probe_Probe_new01);',
                     'tolua_function(tolua_S, "new_local", tolua_Probe_Probe_new01_local);',
                     'tolua_function(tolua_S, ".call", tolua_Probe_Probe_new01_local);'):
            self.assertIn(line, self.text)
        self.assertIn("pushOwnedObject", self.body("tolua_Probe_Probe_new00_local"))
        self.assertNotIn("pushOwnedObject", self.body("tolua_Probe_Probe_new00"))
        # The name taken by reference comes back after the object.
        self.assertIn("gamebinding::pushText(tolua_S, arg0);", self.body("tolua_Probe_Probe_new01"))
        self.assertIn("tolua_isusertable(tolua_S, 1, \"Probe\", 0, &tolua_err)", self.body("tolua_Probe_Probe_new01"))

    def test_self_checks_and_conversions(self):
        self.assertIn('tolua_isusertype(tolua_S, 1, "const Probe", 0, &tolua_err)', self.body("tolua_Probe_Probe_size00"))
        self.assertIn('tolua_isusertype(tolua_S, 1, "Probe", 0, &tolua_err)', self.body("tolua_Probe_Probe_write00"))
        self.assertIn('invalidSelf(tolua_S, "write")', self.body("tolua_Probe_Probe_write00"))
        self.assertIn("gamebinding::toWord(tolua_S, 2, 0)", self.body("tolua_Probe_Probe_write00"))
        # An optional function may be absent; one that is there must be a function.
        self.assertIn('!(lua_gettop(tolua_S) < 2 || toluafix_isfunction(tolua_S, 2, "LUA_FUNCTION", 1, &tolua_err))',
                      self.body("tolua_Probe_Probe_watch00"))
        # Optional arguments take their default when absent.
        self.assertIn('tolua_isuserdata(tolua_S, 3, 1, &tolua_err)', self.body("tolua_Probe_Probe_new01"))
        # By reference: nil refused, and an emptied object never reaches the native.
        add = self.body("tolua_Probe_Mvc_Patterns_Facade_add00")
        self.assertIn('tolua_isvaluenil(tolua_S, 2, &tolua_err)', add)
        self.assertIn('invalidArgument(tolua_S, "node", "add")', add)
        self.assertIn("self->add(*arg0);", add)
        # The delete empties the userdata before the object goes.
        delete = self.body("tolua_Probe_Probe_delete00")
        self.assertLess(delete.index("gamebinding::forget(tolua_S, 1);"), delete.index("delete self;"))

    def test_an_object_argument_of_several_type_names_takes_any(self):
        place = self.body("tolua_Probe_Mvc_Patterns_Facade_place00")
        self.assertIn('!(tolua_isusertype(tolua_S, 2, "kite::Node", 0, &tolua_err) || '
                      'tolua_isusertype(tolua_S, 2, "kt.Node", 0, &tolua_err))', place)
        self.assertIn("gamebinding::toObject<kite::Node>(tolua_S, 2);", place)

    def test_variables(self):
        getter = self.body("tolua_get_Probe__name")
        self.assertIn('invalidSelfInVariable(tolua_S, "_name")', getter)
        setter = self.body("tolua_set_Probe_uLen")
        self.assertIn('"#vinvalid type in variable assignment."', setter)
        self.assertIn("self->uLen = value;", setter)
        self.assertIn('tolua_variable(tolua_S, "_name", tolua_get_Probe__name, nullptr);', self.text)

    def test_global_functions_and_hand_written_registrations(self):
        body = self.body("tolua_Probe_isProbe00")
        self.assertIn('!tolua_isstring(tolua_S, 1, 0, &tolua_err)', body)
        self.assertIn('!tolua_isnoobj(tolua_S, 2, &tolua_err)', body)
        self.assertIn("auto&& result = probeNamed(arg0);", body)
        self.assertNotIn("self", body)
        self.assertIn("int register_probe_by_hand(lua_State* tolua_S);", self.text)

    def test_an_owned_result_is_collected_by_lua(self):
        self.assertIn('gamebinding::pushOwnedObject(tolua_S, result, "Probe");', self.body("tolua_Probe_Probe_make00"))
        self.assertIn('gamebinding::pushObject(tolua_S, result, "Probe");', self.body("tolua_Probe_Probe_find00"))

    def test_native_exceptions_become_lua_errors_outside_the_handler(self):
        body = self.body("tolua_Probe_Probe_find00")
        catch = body.index("catch (const std::exception& error)")
        self.assertLess(catch, body.index("return lua_error(tolua_S);"))
        self.assertIn("catch (...)", body)

    def test_calls_raise_what_the_engine_refuses_before_any_result(self):
        cases = [
            ("tolua_Probe_Probe_write00", "Probe:write"),
            ("tolua_Probe_Probe_find00", "Probe:find"),
            ("tolua_Probe_Probe_size00", "Probe:size"),
            ("tolua_Probe_Probe_Inner_name00", "Probe.Inner:name"),
            ("tolua_Probe_Mvc_Patterns_Facade_add00", "Mvc.Patterns.Facade:add"),
            ("tolua_Probe_isProbe00", "isProbe"),
        ]
        for wrapper, call in cases:
            body = self.body(wrapper)
            raised = body.index('return kite::lua_binding::refused(tolua_S, "%s", watch);' % call)
            self.assertLess(body.index("kite::RefusalWatch watch;"), body.index("try {"), wrapper)
            self.assertLess(body.index("catch (...)"), raised, wrapper)
            self.assertLess(raised, body.index("return lua_error(tolua_S);"), wrapper)
        # Results, and names given back by reference, are pushed only when nothing was refused.
        find = self.body("tolua_Probe_Probe_find00")
        self.assertLess(find.index("if (!watch.refused()) {"), find.index("gamebinding::pushObject("))
        self.assertLess(find.index("if (!watch.refused()) {"), find.index("gamebinding::pushText(tolua_S, arg0);"))
        # new and delete are not watched, as the engine's constructors are not.
        for wrapper in ("tolua_Probe_Probe_new00", "tolua_Probe_Probe_new01_local", "tolua_Probe_Probe_delete00"):
            self.assertNotIn("RefusalWatch", self.body(wrapper), wrapper)

    def test_integers_that_are_not_finite_are_refused_by_name_before_any_read(self):
        write = self.body("tolua_Probe_Probe_write01")
        self.assertIn('gamebinding::refuseNonFiniteIntegers(tolua_S, "Probe:write", 2, {{2, "value"}});', write)
        self.assertLess(write.index("refuseNonFiniteIntegers"), write.index("gamebinding::toWord"))
        self.assertIn('refuseNonFiniteIntegers(tolua_S, "Probe:new_local", 2, {{3, "length"}});',
                      self.body("tolua_Probe_Probe_new02_local"))
        self.assertIn('refuseNonFiniteIntegers(tolua_S, "Probe.uLen", 2, {{2, ""}});', self.body("tolua_set_Probe_uLen"))
        self.assertIn('refuseNonFiniteIntegers(tolua_S, "countOf", 1, {{1, "n"}});', self.body("tolua_Probe_countOf00"))
        # Nothing else is read as an integer.
        for wrapper in ("tolua_Probe_Probe_watch00", "tolua_Probe_Probe_size00", "tolua_Probe_isProbe00"):
            self.assertNotIn("refuseNonFiniteIntegers", self.body(wrapper), wrapper)

    def test_the_collector_gives_an_engine_object_back_what_its_value_owns(self):
        self.assertIn("gamebinding::collectOwned(gamebinding::toObject<Probe>(tolua_S, 1));",
                      self.body("tolua_collect_Probe"))
        self.assertNotIn("delete ", self.body("tolua_collect_Probe"))
        # What new_local makes its value owns; what new makes the script holds until it deletes it.
        self.assertNotIn("adoptByScript", self.body("tolua_Probe_Probe_new00_local"))
        self.assertIn("gamebinding::adoptByScript(made);", self.body("tolua_Probe_Probe_new00"))

    def test_bad_declarations_are_reported_with_their_line(self):
        cases = [
            ("class A\n    method f(number x)\nend\n", "unknown argument kind number"),
            ("class A\n    method f(int x=1, int y)\nend\n", "required argument after an optional"),
            ("class A\n    method f() -> obj\nend\n", "bad result"),
            ("class A\n    method f() -> own\nend\n", "bad result"),
            ("class A\n", "not closed"),
            ("class A\n    method f(obj<kite::Node|> x)\nend\n", "empty type name"),
            ("open f\n    register B\nend\n", "unknown class B"),
        ]
        for body, expected in cases:
            path = os.path.join(self.root, "bad.bindings")
            with open(path, "w") as f:
                f.write("style tolua\nprefix P\n" + body)
            run = subprocess.run([sys.executable, os.path.join(HERE, "bindgen.py"), "--out-dir", self.out, path],
                                 capture_output=True, text=True)
            self.assertNotEqual(run.returncode, 0, body)
            self.assertIn(expected, run.stderr, body)


if __name__ == "__main__":
    unittest.main()
