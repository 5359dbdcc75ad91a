#!/usr/bin/env python3
"""Writes the fuzz targets' seed inputs into corpus/<target>/: sound inputs of each reader's shape and
the damaged forms that once broke it (deep nesting, wrapped numbers, NUL bytes, junk, truncation).
Run it again after changing a seed; the files are kept in the repository."""
import json
import os
import shutil

HERE = os.path.dirname(os.path.abspath(__file__))


def deep(n, inner="1"):
    return "[" * n + inner + "]" * n


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode("utf-8"))


def compact(value):
    return json.dumps(value, separators=(",", ":"))


samples = [{"t": 0.1 * i, "x": 10.5 + i, "y": -3} for i in range(1, 4)]
samples2 = [{"r": 0.2, "b": 1, "f": 0} for _ in range(3)]
car_table = {"TOP_SPEED": 1490, "JUMP_POWER": 1.306, "WHEEL_STICKY": 0.0406, "CAR_WEIGHT": 0.4,
             "ACCEL_RATE": 1.49, "SPEED_MAX": 1, "JUMP_MAX": 1, "GRIP_MAX": 1, "WEIGHT_MAX": 1, "ACCEL_MAX": 1,
             "NITRO_TANK": 1, "NITRO_FILL": 1, "CAR_COLOR": 1, "WHEEL": 1, "DECAL": 1}


def main():
    shutil.rmtree(os.path.join(HERE, "corpus"), ignore_errors=True)

    for name, text in {
        "object": '{"a":[1,2.5,"x",true,null],"b":{"c":"[[[\\"]]]"}}',
        "deep_refused": deep(5000),
        "deep_in_string": compact({"messages": deep(3000)}),
        "at_the_limit": deep(128),
        "past_the_limit": deep(129),
        "unsigned_max": "18446744073709551615",
        "overflowing": "[1e999,-1e999]",
        "truncated": '{"a":[1,{"b":',
        "nul_in_string": b'["a\x00b"]',
        "bad_utf8": b'["\xff\xfe"]',
        "escaped_quotes": '["\\\\\\"[[[", "]"]',
        "empty": "",
    }.items():
        write("json_text", name, text)

    package = {"prize": 500, "Level": 13, "ghostTable": compact(samples), "ghostTable2": compact(samples2),
               "raceStyle": "Normal", "TimeComplete": 31.5, "carSelection": 2, "carColor": 3, "carWheel": 1,
               "carDecal": 1, "Host": "creatorA", "hostName": "Ann", "hostpushplayerId": "p"}
    write("challenge_package", "sound", compact(package))
    write("challenge_package", "deep_package", compact({**package, "x": 0})[:-1] + "," + '"deep":' + deep(4000) + "}")
    write("challenge_package", "deep_ghost_text", compact({**package, "ghostTable": deep(4000)}))
    write("challenge_package", "wrapped_level", compact({**package, "Level": 18446744073709551615}))
    write("challenge_package", "not_an_object", "[1,2]")

    record = {"name": "Ann", "CURRENCY": 1500, "CAR_SELECTION": 2, "rank": 4, "musicVolume": 0.5,
              "records": [{"a": 31.5, "b": 999.222, "c": 999.333, "d": 999.444, "e": 999.555}],
              "car1Table": car_table, "car2Table": {**car_table, "TOP_SPEED": 1370},
              "levelLockTable": [{"a": True, "b": False, "c": False, "d": False, "e": False, "f": False, "g": False}],
              "winLossRecord": [0, 0, 0, 5, 1, 3, 0], "userDataObjId": "0"}
    write("save_rows", "row5", compact(record))
    write("save_rows", "row5_wrapped", compact({**record, "CURRENCY": 18446744073709551615,
                                                "car1Table": {**car_table, "SPEED_MAX": 18446744073709551615}}))
    write("save_rows", "row5_out_of_range", compact({**record, "CURRENCY": -5, "rank": 99,
                                                     "car1Table": {**car_table, "TOP_SPEED": 1e300, "NITRO_TANK": 40}}))
    write("save_rows", "row5_tables_as_text", compact({**record, "car1Table": compact(car_table)}))
    write("save_rows", "row60", compact([{"e": "ann@example.com", "n": "Ann"}]))
    write("save_rows", "row60_nested", "[" + compact({"e": "a", "x": 0})[:-1] + ',"deep":' + deep(3000) + "}]")

    row = {"normal": "[]", "mirror": compact(samples), "invert": samples, "rotation": "[]"}
    write("ghost_rows", "new_row", compact({k: "[]" for k in ("normal", "mirror", "invert", "rotation")}))
    write("ghost_rows", "mixed_forms", compact(row))
    write("ghost_rows", "nul_and_junk", compact(row).encode() + b"\x00junk")
    write("ghost_rows", "nul_in_entry", compact(row).replace('"rotation":"[]"', '"rotation":"[\x00]"').encode())
    write("ghost_rows", "junk_value", '{"normal":junk,"mirror":"[]"}')
    write("ghost_rows", "truncated", compact(row)[:40])
    write("ghost_rows", "deep_entry", '{"normal":' + deep(3000) + ',"mirror":"[]"}')
    write("ghost_rows", "not_an_object", '"oops"')
    write("ghost_rows", "damaged_with_an_entry_at_the_limit", '{"normal":' + deep(128) + ',"invert":junk}')

    user = {"records": [{"a": 31.5}], "newWins": 1, "newLosses": 0, "rank": 3,
            "messages": compact(["Your time of 31.50 beat Bo's time of 33.10 on a Level 4 Normal Challenge"]),
            "winLossRecord": [0, 1, 0, 0, 0, 0, 0], "currency": 2000, "car1Table": compact(car_table),
            "FriendsList": compact([{"friendsObjectId": "b1", "name": "Bo", "rank": 2}])}
    write("backend_answer", "user_data", compact({"result": user}))
    write("backend_answer", "deep_messages", compact({"result": {**user, "messages": deep(4000)}}))
    write("backend_answer", "deep_answer", '{"result":' + deep(5000) + "}")
    write("backend_answer", "wrapped_numbers", compact({"result": {**user, "currency": 18446744073709551615,
                                                                    "newWins": 18446744073709551615}}))
    write("backend_answer", "error", compact({"error": "Object not found.", "errorCode": 101}))
    write("backend_answer", "not_json", "<html>502</html>")

    # Pictures: a small sound PNG of the game's own, and the damaged forms the check must refuse.
    import struct
    import zlib

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff)

    def png(w, h, rows=None, ihdr_w=None):
        raw = rows if rows is not None else b"".join(b"\x00" + b"\x80\x40\x20\xff" * w for _ in range(h))
        ihdr = struct.pack(">IIBBBBB", ihdr_w or w, h, 8, 6, 0, 0, 0)
        return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")

    good = png(4, 3)
    write("picture", "sound", good)
    write("picture", "truncated", good[:60])
    write("picture", "bad_crc", good[:-5] + b"\x00" + good[-4:])
    write("picture", "huge_header", png(4, 3, ihdr_w=30000))
    write("picture", "short_of_data", png(2000, 2000, rows=b"\x00" * 16))
    write("picture", "not_a_png", "GIF89a")

    # Archives: a sound one of the rivals' shape, one with a member outside its folder, and damaged bytes.
    import io
    import zipfile

    def archive(members):
        buf = io.BytesIO()
        with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
            for name, text in members:
                z.writestr(zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0)), text, zipfile.ZIP_DEFLATED)
        return buf.getvalue()

    run = compact({"ghostTable": compact(samples), "ghostTable2": compact(samples2), "TimeComplete": 61.5})
    sound_zip = archive([("ais/1/normalRed/1.txt", run), ("ais/1/normalRed/2.txt", run)])
    write("archive", "sound", sound_zip)
    write("archive", "climbs_out", archive([("ais/../../escape.txt", "x")]))
    write("archive", "beside_the_folder", archive([("ais/1/normalRed/1.txt", run), ("save.db3", "x")]))
    write("archive", "absolute", archive([("/tmp/abs.txt", "x")]))
    write("archive", "truncated", sound_zip[: len(sound_zip) // 2])
    write("archive", "junk", b"PK\x03\x04" + b"\xff" * 64)

    # Rival run files: a sound run and the damaged forms.
    write("rival_run", "sound", run)
    write("rival_run", "uneven_lists", compact({"ghostTable": compact(samples), "ghostTable2": "[]", "TimeComplete": 61.5}))
    write("rival_run", "deep", '{"ghostTable":' + deep(5000) + "}")
    write("rival_run", "huge_time", compact({"ghostTable": compact(samples), "ghostTable2": compact(samples2), "TimeComplete": 1e400}).replace("Infinity", "1e400"))
    write("rival_run", "nul_and_junk", run.encode() + b"\x00junk")
    write("rival_run", "empty", "")

if __name__ == "__main__":
    main()
