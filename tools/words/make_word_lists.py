#!/usr/bin/env python3
"""Makes the user-name word lists in accounts/words/ from WordNet's index (Debian's wordnet-base) and the
word list of wamerican, and the refused-word list from tools/words/bad_roots.txt.

adjectives.txt: 391 lines, 339 distinct common adjectives in five alphabetical runs (the fifth repeats 52).
nouns.txt:      about 3,950 common nouns in alphabetical order, 180 of them starting with "a".
bad_list.txt:   347 lines, the roots and their plain inflections in six alphabetical runs (three repeated).

Run from the repository: python3 tools/words/make_word_lists.py
"""
import os
import random
import re

WORDNET = "/usr/share/wordnet"
DICT = "/usr/share/dict/american-english"
HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "accounts", "words")
rng = random.Random(20261226)


def runs(items, count):
    """Splits `items` (shuffled) into `count` runs, each sorted."""
    items = list(items)
    rng.shuffle(items)
    size = -(-len(items) // count)
    return [sorted(items[i:i + size]) for i in range(0, len(items), size)]


def bad_list():
    roots = [l.strip() for l in open(os.path.join(HERE, "bad_roots.txt")) if l.strip()]
    words = set(roots)
    for r in roots:
        if not r.isalpha():
            continue
        for suffix in ("s", "er", "ers", "ing", "ed", "y", "ies", "es"):
            words.add(r + suffix)
    words = sorted(w for w in words if 2 <= len(w) <= 21)
    keep = [w for w in words if w in roots]
    rest = [w for w in words if w not in roots]
    rng.shuffle(rest)
    chosen = sorted(set(keep + rest[: 344 - len(keep)]))
    assert len(chosen) == 344, len(chosen)
    parts = runs(chosen, 6)
    twice = sorted(rng.sample([w for w in chosen if w.isalpha()], 3))
    parts[-1] = sorted(parts[-1] + twice)
    return [w for p in parts for w in p]


def wordnet_index(pos):
    counts = {}
    for line in open(os.path.join(WORDNET, "index." + pos)):
        if line.startswith(" "):
            continue
        f = line.split()
        lemma, p_cnt = f[0], int(f[3])
        tagged = int(f[5 + p_cnt])
        counts[lemma] = max(counts.get(lemma, 0), tagged)
    return counts


def common(pos, bad):
    known = {w.strip() for w in open(DICT) if re.fullmatch(r"[a-z]+", w.strip())}
    out = {}
    for w, n in wordnet_index(pos).items():
        if re.fullmatch(r"[a-z]{3,14}", w) and w in known and n > 0 and not any(b in w for b in bad):
            out[w] = n
    return sorted(out, key=lambda w: (-out[w], w))


def main():
    bad = bad_list()
    plain_bad = {b for b in bad}
    adjs = common("adj", plain_bad)[:339]
    parts = runs(adjs, 4)
    parts.append(sorted(rng.sample(adjs, 52)))
    adjectives = [w for p in parts for w in p]
    assert len(adjectives) == 391

    nouns_by_freq = [w for w in common("noun", plain_bad) if len(w) >= 3]
    a_words = [w for w in nouns_by_freq if w.startswith("a")][:180]
    others = [w for w in nouns_by_freq if not w.startswith("a")][:3770]
    nouns = sorted(a_words + others)
    if not nouns[-1].startswith("z"):
        z = [w for w in nouns_by_freq if w.startswith("z") and w not in nouns][:1]
        nouns = sorted(nouns[:-1] + z)
    for name, words in (("adjectives", adjectives), ("nouns", nouns), ("bad_list", bad)):
        with open(os.path.join(OUT, name + ".txt"), "w") as f:
            f.write("\n".join(words) + "\n")
        print(name, len(words))


main()
