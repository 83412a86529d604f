#!/usr/bin/env python3
"""Writer of the editor's binary container, shared by the fixture and seed scripts.

A document is a plain Python tree: dict (object), list (array), str, int, float, bool and None.
The container stores it as an 88-byte header and a body of four areas:

  object descriptors  12 bytes each: u8 attribute count, 3 pad, u32 name, u32 attribute array
                      (offset from the attribute area); one per distinct object shape
  attribute area      8 bytes each: type letter ('N' null .. 'T' number), 3 pad, u32 key name
  node table          16 bytes each: i16 object index, i16 attribute index, u8 child count
                      (a scalar array element: its type code), 3 pad, u32 value text,
                      u32 first child (offset from the node table; a scalar array element: its name
                      text); children are consecutive, the root is the first node
  string area         NUL-terminated texts, each stored once, offsets from the area's start

Header: 64 bytes of two text fields, then u32 body size, compressed size (0 when stored), object
count, attribute area offset, node table offset and string area offset. Little-endian throughout.

Scalars are stored as text: numbers as written by repr (ints plainly), booleans "1" and "0", null
"null". An object's descriptor name is "" unless the dict carries SHAPE_NAME, and its node's value
text is "" unless it carries VALUE_TEXT; neither is stored as a member. encode() gives the file; layout() gives the header fields and the body for callers that
want to damage them.
"""
import struct
import zlib

HEADER_SIZE = 88
SHAPE_NAME = "__shape__"
VALUE_TEXT = "__value__"

NULL, FALSE, TRUE, OBJECT, ARRAY, STRING, NUMBER = range(7)


def type_code(value):
    if value is None:
        return NULL
    if value is False:
        return FALSE
    if value is True:
        return TRUE
    if isinstance(value, dict):
        return OBJECT
    if isinstance(value, list):
        return ARRAY
    if isinstance(value, str):
        return STRING
    if isinstance(value, (int, float)):
        return NUMBER
    raise TypeError("no container type for %r" % (value,))


def scalar_text(value):
    code = type_code(value)
    if code == NULL:
        return "null"
    if code == FALSE:
        return "0"
    if code == TRUE:
        return "1"
    if code == STRING:
        return value
    return str(value) if isinstance(value, int) else repr(value)


class _Strings:
    def __init__(self):
        self.data = bytearray(b"\0")
        self.offsets = {"": 0}

    def add(self, text):
        if text not in self.offsets:
            self.offsets[text] = len(self.data)
            self.data += text.encode("utf-8") + b"\0"
        return self.offsets[text]


def _members(obj):
    return [(k, v) for k, v in obj.items() if k not in (SHAPE_NAME, VALUE_TEXT)]


def layout(document):
    """The header fields (a dict) and the stored body of document, which must be a dict."""
    if not isinstance(document, dict):
        raise TypeError("the root is an object")
    strings = _Strings()
    shapes = {}  # (name, ((key, code), ...)) -> index
    shape_list = []

    def shape_of(obj):
        key = (obj.get(SHAPE_NAME, ""), tuple((k, type_code(v)) for k, v in _members(obj)))
        if key not in shapes:
            shapes[key] = len(shape_list)
            shape_list.append(key)
        return shapes[key]

    # Node records: [object index, attribute index, count, value, child] with child filled later.
    nodes = []
    pending = []  # (node index, list of (kind, payload)) whose children are placed breadth first

    def node_for(kind, value, parent_shape=None, attribute=None):
        """kind: 'member' (of an object), 'element' (of an array), 'root'."""
        code = type_code(value)
        if kind == "member":
            record = [parent_shape, attribute, 0, 0, 0]
        elif code == OBJECT:
            record = [shape_of(value), -1, 0, strings.add(value.get(VALUE_TEXT, "")), 0]
        elif code == ARRAY:
            record = [-1, -1, 0, 0, 0]
        else:
            record = [-1, 0, code, strings.add(scalar_text(value)), strings.add("")]
        if code == OBJECT:
            shape = shape_of(value)
            children = [("member", v, shape, i) for i, (_, v) in enumerate(_members(value))]
            record[2] = len(children)
        elif code == ARRAY:
            children = [("element", v, None, None) for v in value]
            record[2] = len(children)
        else:
            children = []
            if kind == "member":
                record[3] = strings.add(scalar_text(value))
        if len(children) > 255:
            raise ValueError("a node holds at most 255 children")
        nodes.append(record)
        if children:
            pending.append((len(nodes) - 1, children))
        return len(nodes) - 1

    node_for("root", document)
    while pending:
        parent, children = pending.pop(0)
        nodes[parent][4] = len(nodes) * 16
        for kind, value, shape, attribute in children:
            node_for(kind, value, shape, attribute)

    objects = bytearray()
    attributes = bytearray()
    for name, keys in shape_list:
        objects += struct.pack("<B3xII", len(keys), strings.add(name), len(attributes))
        for key, code in keys:
            attributes += struct.pack("<c3xI", bytes([ord("N") + code]), strings.add(key))
    table = bytearray()
    for obj, attr, count, value, child in nodes:
        table += struct.pack("<hhB3xII", obj, attr, count, value, child)

    body = bytes(objects + attributes + table + strings.data)
    fields = {
        "bodySize": len(body),
        "compressedSize": 0,
        "objectCount": len(shape_list),
        "attributeTableOffset": len(objects),
        "nodeTableOffset": len(objects) + len(attributes),
        "stringTableOffset": len(objects) + len(attributes) + len(table),
    }
    return fields, body


FIELD_ORDER = ("bodySize", "compressedSize", "objectCount", "attributeTableOffset", "nodeTableOffset",
               "stringTableOffset")


def header(fields, title=b"kite", subtitle=b""):
    return (title.ljust(32, b"\0")[:32] + subtitle.ljust(32, b"\0")[:32] +
            struct.pack("<6I", *(fields[name] for name in FIELD_ORDER)))


def encode(document, compress=False):
    """The container file of document: stored, or with a zlib body when compress is true."""
    fields, body = layout(document)
    if compress:
        body = zlib.compress(body, 9)
        fields["compressedSize"] = len(body)
    return header(fields) + body
