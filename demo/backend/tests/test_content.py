import hashlib
import io
import os
import unittest
import xml.etree.ElementTree as ET
import zipfile

from demo.backend import content as contentlib
from demo.backend.tests.support import ContentFolder


class ContentTest(unittest.TestCase):
    def folder(self, settings=None, files=None):
        folder = ContentFolder(settings, files)
        self.addCleanup(folder.cleanup)
        return folder

    def test_patch_archives_hold_folder_entries_before_their_files(self):
        folder = self.folder(files={"patches/1.0.1/src/app/main.lua": "return 1", "patches/1.0.1/top.txt": "t",
                                    "patches/1.0.1/src/b.lua": "b"})
        patch, = contentlib.Content(folder.path).patches
        with zipfile.ZipFile(io.BytesIO(patch.data)) as archive:
            names = archive.namelist()
            self.assertEqual(archive.read("src/app/main.lua"), b"return 1")
        self.assertEqual(names, ["top.txt", "src/", "src/b.lua", "src/app/", "src/app/main.lua"])
        for i, name in enumerate(names):
            parent = name.rstrip("/").rpartition("/")[0]
            if parent:
                self.assertIn(parent + "/", names[:i], name)
        self.assertEqual(patch.name, "patch-1.0.1.zip")
        self.assertEqual(patch.md5, hashlib.md5(patch.data).hexdigest())

    def test_an_archive_is_the_same_at_every_start(self):
        folder = self.folder(files={"patches/2.0.0/a.txt": "a"})
        first = contentlib.Content(folder.path).patches[0].data
        os.utime(os.path.join(folder.path, "patches/2.0.0/a.txt"), (1, 1))
        self.assertEqual(contentlib.Content(folder.path).patches[0].data, first)

    def test_versions_are_ordered_by_number_and_the_last_is_announced(self):
        files = {"patches/1.0.10/a": "", "patches/1.0.9/a": "", "patches/1.0.9.x/a": "", "patches/notes/a": ""}
        folder = self.folder(files=files)
        folder.write("patches/1.1.0.zip", b"PK-ready-made")
        c = contentlib.Content(folder.path)
        self.assertEqual([p.version for p in c.patches], ["1.0.9", "1.0.10", "1.1.0"])
        self.assertEqual(c.version, "1.1.0")
        self.assertEqual(c.patch_named("patch-1.1.0.zip").data, b"PK-ready-made")

    def test_settings_can_announce_another_version(self):
        folder = self.folder({"version": "3.0.0"}, {"patches/1.0.1/a": ""})
        root = ET.fromstring(contentlib.Content(folder.path).update_xml())
        self.assertEqual(root.get("ver"), "3.0.0")
        self.assertEqual([v.get("name") for v in root.findall("vision")], ["1.0.1"])

    def test_without_patches_the_version_file_is_empty(self):
        root = ET.fromstring(contentlib.Content(self.folder().path).update_xml())
        self.assertEqual((root.tag, root.get("ver"), list(root)), ("update", "1.0.0", []))

    def test_digest_modes(self):
        c = contentlib.Content(self.folder(files={"patches/1.0.1/a": "x"}).path)
        right = c.patches[0].md5
        cases = {None: right, "upper": right.upper(), "none": None}
        for mode, expected in cases.items():
            with self.subTest(mode=mode):
                self.assertEqual(ET.fromstring(c.update_xml(mode)).find("vision").get("md5"), expected)
        wrong = ET.fromstring(c.update_xml("wrong")).find("vision").get("md5")
        self.assertNotEqual(wrong, right)
        self.assertEqual(len(wrong), 32)
        self.assertEqual(wrong, wrong.lower())

    def test_server_list_points_at_the_game_server_unless_told_otherwise(self):
        settings = {"servers": [{"id": 7, "name": 'A "quoted" <名>', "hot": 2, "running": False},
                                {"id": 8, "name": "far", "url": "10.0.0.9", "port": 1, "dir": "/x/"}]}
        root = ET.fromstring(contentlib.Content(self.folder(settings).path).serverlist_xml("127.0.0.1", 4321))
        hosts = [h.attrib for h in root.findall("host")]
        self.assertEqual(root.tag, "list")
        self.assertEqual(hosts[0], {"id": "7", "hot": "2", "running": "false", "name": 'A "quoted" <名>',
                                    "url": "127.0.0.1", "port": "4321", "dir": "/"})
        self.assertEqual((hosts[1]["url"], hosts[1]["port"], hosts[1]["dir"], hosts[1]["running"]),
                         ("10.0.0.9", "1", "/x/", "true"))

    def test_bad_settings_are_named(self):
        cases = [
            ({"servers": {}}, "servers"),
            ({"servers": [{"id": "1"}]}, "servers[0].id"),
            ({"servers": [{"id": True}]}, "servers[0].id"),
            ({"login": {"accept": "yes"}}, "login.accept"),
            ({"login": {"tokens": [1]}}, "login.tokens"),
            ({"platform": {"replies": {"a": 1}}}, "platform.replies.a"),
            ({"roles": [{"server_id": "x"}]}, "roles[0].server_id"),
        ]
        for settings, named in cases:
            with self.subTest(named=named):
                with self.assertRaisesRegex(contentlib.ContentError, named.replace("[", r"\[").replace("]", r"\]")):
                    contentlib.Content(self.folder(settings).path)
        broken = self.folder()
        broken.write("backend.json", "{not json")
        with self.assertRaisesRegex(contentlib.ContentError, "backend.json"):
            contentlib.Content(broken.path)
        with self.assertRaisesRegex(contentlib.ContentError, "does not exist"):
            contentlib.Content(os.path.join(broken.path, "missing"))

    def test_a_version_given_as_folder_and_archive_is_refused(self):
        folder = self.folder(files={"patches/1.0.1/a": "", "patches/1.0.1.zip": "PK"})
        with self.assertRaisesRegex(contentlib.ContentError, "1.0.1"):
            contentlib.Content(folder.path)

    def test_server_xml_gives_each_endpoint_its_port_and_folder(self):
        root = ET.fromstring(contentlib.server_xml("https", "127.0.0.1", 8443, 9000))
        got = {e.tag: (e.get("url"), e.get("port"), e.get("dir")) for e in root}
        self.assertEqual(root.tag, "server")
        self.assertEqual(got, {
            "host": ("127.0.0.1", "9000", ""),
            "svrlist": ("https://127.0.0.1", "8443", "/update/"),
            "assets": ("https://127.0.0.1", "8443", "/patches/"),
            "vision": ("https://127.0.0.1", "8443", "/update/"),
            "plat": ("https://127.0.0.1:8443/plat/", "8443", "/"),
        })
        self.assertTrue(all(e.get("name") for e in root))


if __name__ == "__main__":
    unittest.main()
