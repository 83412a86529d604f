"""Ways the backend can be told to misbehave.

A fault list is comma-separated; each item is NAME, NAME=VALUE, and a game fault may end in @N
to hit only the N-th game connection (counted from 1 in accept order).

Game server (per connection):
  split[=MS]      every frame goes out one byte per write, MS ms apart (default 2)
  merge[=N]       replies are held and written N frames per write (default 3); what is held
                  goes out anyway 500 ms after the last reply joined it
  drop[=K]        the K-th reply (default 1) is cut after half its bytes and the connection closed
  oversize        the first reply is preceded by a frame of the largest length a header can give
                  (65,535 bytes), same opcode
  truncated       the first reply is preceded by a bare header whose length field (3) is shorter
                  than a header
  delay[=MS]      every reply goes out MS ms late (default 800)
Update server:
  patch-cut[=B]   the first whole-file request of each patch archive is cut after B bytes
                  (default half the archive) and the connection closed
  serverlist-fail[=N], update-fail[=N]
                  the first N requests (default every one) of the server list or the version
                  file are closed without a reply
  no-range        patch requests get the whole archive with 200, whatever Range they carry
  frozen          every HTTP connection is accepted and never answered nor closed, until the
                  backend stops
  md5=wrong|upper|none
                  how update.xml gives each archive's digest
"""

GAME_FAULTS = {
    "split": 2,
    "merge": 3,
    "drop": 1,
    "oversize": None,
    "truncated": None,
    "delay": 800,
}
HTTP_FAULTS = {
    "patch-cut": None,
    "serverlist-fail": None,
    "update-fail": None,
    "md5": None,
    "no-range": None,
    "frozen": None,
}
MD5_MODES = ("wrong", "upper", "none")


class FaultError(ValueError):
    pass


class Fault:
    def __init__(self, name, value, connection):
        self.name = name
        self.value = value
        self.connection = connection  # None: every connection

    def __repr__(self):
        return "Fault(%r, %r, %r)" % (self.name, self.value, self.connection)


def _number(name, text):
    try:
        value = int(text)
    except ValueError:
        raise FaultError("fault %s wants a whole number, not %r" % (name, text))
    if value < 0:
        raise FaultError("fault %s wants a number of at least 0, not %d" % (name, value))
    return value


def parse(fault_lists):
    """Parses fault lists (strings, each comma-separated) into a list of Fault."""
    faults = []
    for fault_list in fault_lists:
        for item in fault_list.split(","):
            item = item.strip()
            if not item:
                continue
            connection = None
            if "@" in item:
                item, _, which = item.partition("@")
                connection = _number(item, which)
                if connection < 1:
                    raise FaultError("connections are counted from 1")
            name, has_value, text = item.partition("=")
            if name in GAME_FAULTS:
                default = GAME_FAULTS[name]
                if has_value and default is None:
                    raise FaultError("fault %s takes no value" % name)
                value = _number(name, text) if has_value else default
            elif name in HTTP_FAULTS:
                if connection is not None:
                    raise FaultError("fault %s is not per game connection" % name)
                if name == "md5":
                    if text not in MD5_MODES:
                        raise FaultError("md5 wants one of %s" % ", ".join(MD5_MODES))
                    value = text
                elif name in ("no-range", "frozen"):
                    if has_value:
                        raise FaultError("fault %s takes no value" % name)
                    value = None
                else:
                    value = _number(name, text) if has_value else None
            else:
                raise FaultError("unknown fault %r" % name)
            if name in ("merge", "drop") and value < 1:
                raise FaultError("fault %s wants a number of at least 1" % name)
            faults.append(Fault(name, value, connection))
    return faults


class GamePlan:
    """The game faults that apply to one connection: name -> value."""

    def __init__(self, faults, connection_number):
        self.active = {}
        for fault in faults:
            if fault.name in GAME_FAULTS and fault.connection in (None, connection_number):
                self.active[fault.name] = fault.value

    def get(self, name):
        return self.active.get(name)

    def has(self, name):
        return name in self.active


def http_setting(faults, name):
    """(present, value) of an update-server fault."""
    for fault in faults:
        if fault.name == name:
            return True, fault.value
    return False, None
