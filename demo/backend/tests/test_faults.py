import unittest

from demo.backend import faults


class FaultParseTest(unittest.TestCase):
    def test_names_values_and_connections(self):
        parsed = faults.parse(["split,merge=5", "drop=2@3", "oversize@1,delay", "md5=upper,patch-cut=100"])
        self.assertEqual([(f.name, f.value, f.connection) for f in parsed], [
            ("split", 2, None), ("merge", 5, None), ("drop", 2, 3), ("oversize", None, 1), ("delay", 800, None),
            ("md5", "upper", None), ("patch-cut", 100, None)])
        self.assertEqual([(f.name, f.value) for f in faults.parse(["serverlist-fail", "update-fail=3", "no-range"])],
                         [("serverlist-fail", None), ("update-fail", 3), ("no-range", None)])

    def test_mistakes_are_refused(self):
        for wrong in ("bogus", "split=x", "split=-1", "oversize=3", "merge=0", "drop=0", "drop@0", "drop@x",
                     "md5", "md5=lower", "patch-cut@2", "delay=1.5", "no-range=1"):
            with self.subTest(fault=wrong):
                with self.assertRaises(faults.FaultError):
                    faults.parse([wrong])

    def test_a_plan_holds_the_faults_of_its_connection(self):
        parsed = faults.parse(["delay=10,drop@2,split=1@1,md5=none"])
        first, second = faults.GamePlan(parsed, 1), faults.GamePlan(parsed, 2)
        self.assertEqual(first.active, {"delay": 10, "split": 1})
        self.assertEqual(second.active, {"delay": 10, "drop": 1})


if __name__ == "__main__":
    unittest.main()
