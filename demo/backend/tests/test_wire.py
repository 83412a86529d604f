import struct
import unittest
import zlib

from demo.backend import wire


class FrameDecoderTest(unittest.TestCase):
    def test_frames_come_out_whole_whatever_pieces_the_stream_arrives_in(self):
        frames = [(1, b"abc"), (0x8005, b""), (9, bytes(range(256)) * 20)]
        stream = b"".join(wire.encode_frame(op, p) for op, p in frames)
        for piece in (1, 2, 3, 5, 4096, len(stream)):
            with self.subTest(piece=piece):
                decoder, seen = wire.FrameDecoder(), []
                for i in range(0, len(stream), piece):
                    seen += decoder.feed(stream[i:i + piece])
                self.assertEqual(seen, frames)
                self.assertEqual(decoder.buffered, 0)

    def test_header_fields_are_little_endian_and_count_the_header(self):
        self.assertEqual(wire.encode_frame(0x2007, b""), bytes([4, 0, 7, 0x20]))
        self.assertEqual(wire.encode_frame(0x0102, b"xy")[:4], bytes([6, 0, 2, 1]))

    def test_a_length_shorter_than_the_header_stops_the_stream(self):
        for length in (0, 1, 2, 3):
            with self.subTest(length=length):
                decoder = wire.FrameDecoder()
                with self.assertRaises(wire.FrameError):
                    decoder.feed(struct.pack("<HH", length, 1) + b"rest")

    def test_a_frame_waits_for_its_last_byte(self):
        decoder = wire.FrameDecoder()
        frame = wire.encode_frame(3, b"12345")
        self.assertEqual(decoder.feed(frame[:-1]), [])
        self.assertEqual(decoder.feed(frame[-1:]), [(3, b"12345")])

    def test_a_payload_too_big_for_the_length_field_is_refused(self):
        with self.assertRaises(ValueError):
            wire.encode_frame(1, bytes(wire.MAX_FRAME - 3))
        self.assertEqual(len(wire.encode_frame(1, bytes(wire.MAX_FRAME - 4))), wire.MAX_FRAME)


class CompressionTest(unittest.TestCase):
    def test_compressed_replies_keep_two_plain_bytes_then_a_zlib_stream(self):
        payload = b"\x0a\x0b" + bytes(50000)
        opcode, body = wire.compressed_reply(5, payload)
        self.assertEqual(opcode, 0x8005)
        self.assertEqual(body[:2], b"\x0a\x0b")
        self.assertEqual(zlib.decompress(body[2:]), bytes(50000))
        self.assertEqual(wire.expand_reply(opcode, body), (5, payload))

    def test_short_payloads_go_out_as_they_are(self):
        for payload in (b"", b"\x01"):
            with self.subTest(payload=payload):
                self.assertEqual(wire.compressed_reply(5, payload), (0x8005, payload))
                self.assertEqual(wire.expand_reply(0x8005, payload), (5, payload))

    def test_deflated_requests_are_inflated_and_lose_the_bit(self):
        frame = wire.client_request(7, b"\x00" * 1000, deflate=True)
        (opcode, payload), = wire.FrameDecoder().feed(frame)
        self.assertEqual(opcode, 0x2007)
        self.assertLess(len(payload), 1000)
        self.assertEqual(wire.open_request(opcode, payload), (7, b"\x00" * 1000))

    def test_an_empty_deflated_request_stays_empty(self):
        self.assertEqual(wire.client_request(7, b"", deflate=True), bytes([4, 0, 7, 0x20]))
        self.assertEqual(wire.open_request(0x2007, b""), (7, b""))

    def test_a_deflated_payload_that_does_not_inflate_is_an_error(self):
        with self.assertRaises(wire.FrameError):
            wire.open_request(0x2007, b"not zlib")


class PayloadTest(unittest.TestCase):
    def test_values_round_trip_in_order(self):
        data = wire.Writer().u8(300).u16(0xBEEF).u32(0xDEADBEEF).i32(-2).bstr("名字").raw(b"!").bytes()
        self.assertEqual(data[:3], bytes([44, 0xEF, 0xBE]))
        r = wire.Reader(data)
        self.assertEqual((r.u8(), r.u16(), r.u32(), r.i32()), (44, 0xBEEF, 0xDEADBEEF, -2))
        self.assertEqual(r.bstr().decode("utf-8"), "名字")
        self.assertEqual(r.rest(), b"!")
        self.assertEqual(r.remaining, 0)

    def test_a_bstr_is_a_byte_count_then_the_bytes(self):
        self.assertEqual(wire.Writer().bstr("abc").bytes(), bytes([3, 0, 0x61, 0x62, 0x63]))

    def test_reading_past_the_end_raises(self):
        cases = [(b"", "u8"), (b"\x01", "u16"), (b"\x01\x02\x03", "u32"), (b"\x05\x00abc", "bstr")]
        for data, method in cases:
            with self.subTest(method=method):
                with self.assertRaises(wire.ShortMessage):
                    getattr(wire.Reader(data), method)()


if __name__ == "__main__":
    unittest.main()
