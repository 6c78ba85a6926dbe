/*
 * Damages state text and raw bytes in place and returns a description of what was done. The XML is
 * edited as a plain string, found by searching for quotes and tags and not by parsing, so the
 * result may be malformed and the edits still work on text that is already broken. damageXml draws
 * from a table of named edits and may apply several in a row to the same text. damageBytes knows
 * nothing of the structure. Random choices are drawn from the caller's generator, which ties the
 * damage to the case.
 */
#include "XmlDamage.h"

#include <array>
#include <functional>
#include <vector>

namespace Robustness
{
namespace
{
// A half-open range of offsets into the text as it was when scanned. An edit further forward in
// the text makes it stale, so spans are looked up again after a change.
struct Span
{
    size_t begin, end;
};

bool isNameCharacter (char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Every name="value" in the text, the name included.
std::vector<Span> attributes (const std::string& text)
{
    std::vector<Span> spans;

    // In a="b" the search stops at 1, the name starts at 0 and the closing quote is at 4, which
    // gives the span 0 to 5.
    for (auto at = text.find ("=\""); at != std::string::npos; at = text.find ("=\"", at + 2))
    {
        auto begin = at;

        while (begin > 0 && isNameCharacter (text[begin - 1]))
            --begin;

        const auto close = text.find ('"', at + 2);

        // Without a name in front or a closing quote behind, the match is no attribute and is
        // skipped.
        if (begin < at && close != std::string::npos)
            spans.push_back ({ begin, close + 1 });
    }

    return spans;
}

std::vector<Span> attributesNamed (const std::string& text, const std::string& name)
{
    std::vector<Span> named;

    // The equals sign is part of the comparison, so "value" does not match "values". As a span
    // starts at the name's first character, "id" does not match inside a longer name either.
    for (const auto& span : attributes (text))
        if (text.compare (span.begin, name.size() + 1, name + "=") == 0)
            named.push_back (span);

    return named;
}

// Every <PARAM .../> element.
std::vector<Span> elements (const std::string& text)
{
    std::vector<Span> spans;

    // Matches by prefix, so a tag such as PARAMETER from an earlier edit is found as well. An
    // element without its own "/>" extends to the next one in the text.
    for (auto at = text.find ("<PARAM"); at != std::string::npos; at = text.find ("<PARAM", at + 1))
        if (const auto close = text.find ("/>", at); close != std::string::npos)
            spans.push_back ({ at, close + 2 });

    return spans;
}

// Just after the root element's opening tag, where children go.
size_t insideRoot (const std::string& text)
{
    const auto root = text.find ("<Pemberlock");
    // An earlier edit may have renamed the root. The middle of the text then serves as the place
    // to insert.
    const auto close = root == std::string::npos ? std::string::npos : text.find ('>', root);
    return close == std::string::npos ? text.size() / 2 : close + 1;
}

void setAttribute (std::string& text, const std::string& name, const std::string& value)
{
    const auto named = attributesNamed (text, name);
    // The value goes in unescaped, so entities and control characters in it reach the parser as
    // they are.
    const auto assignment = name + "=\"" + value + "\"";

    if (named.empty())
    {
        const auto root = text.find ("<Pemberlock");
        // The offset 11 is the length of "<Pemberlock", so a new attribute lands right behind the
        // tag name. Without a root it goes to the front of the text.
        text.insert (root == std::string::npos ? 0 : root + 11, " " + assignment);
    }
    else
    {
        // Only the first attribute of that name is replaced; later ones keep their values.
        text.replace (named.front().begin, named.front().end - named.front().begin, assignment);
    }
}

std::string repeated (const std::string& piece, int times)
{
    std::string result;
    // Reserved in one go, as the result can run to millions of bytes: 800000 times "&amp;" is
    // 4000000.
    result.reserve (piece.size() * (size_t) times);

    for (int i = 0; i < times; ++i)
        result += piece;

    return result;
}

// Words for non-finite values, numbers too large or too small for a float, malformed text and
// integers just outside 32 bits. For example, 1e39 fits a double but not a float, -2147483649 is
// one below the smallest signed value and 4294967296 is one above the largest unsigned one.
const std::array<const char*, 24> badNumbers { "nan",
                                               "NaN",
                                               "-nan",
                                               "inf",
                                               "-inf",
                                               "Infinity",
                                               "1e39",
                                               "-1e39",
                                               "1e308",
                                               "-1e308",
                                               "1e-45",
                                               "-0",
                                               "",
                                               "  ",
                                               "1e",
                                               "3.4028236e38",
                                               "--1",
                                               "1.5.5",
                                               "12abc",
                                               " 5",
                                               "0x7f800000",
                                               "99999999999999999999",
                                               "-2147483649",
                                               "4294967296" };

std::string badNumber (Generator& random)
{
    // One in five is a well-formed number, but from a range so wide that it may lie far outside a
    // parameter's own.
    return chance (random, 0.8) ? pick (random, badNumbers)
                                : std::to_string (uniformReal (random, -1.0e6, 1.0e6));
}

std::string presetNameFor (Generator& random)
{
    // Ten equally likely kinds; the default takes the one draw that has no case, 9, and gives an
    // ordinary name.
    switch (uniform (random, 0, 9))
    {
        case 0:
            return std::string ((size_t) uniform (random, 200, 70000), 'a');
        case 1:
            return repeated ("../", uniform (random, 1, 40)) + "etc/passwd";
        case 2:
            return "/tmp/" + repeated ("x/", uniform (random, 1, 30));
        case 3:
            return "C:\\Users\\Public\\" + repeated ("..\\", uniform (random, 1, 10));
        case 4:
            return pick (random, std::array<const char*, 8> { ".", "..", "", "*", "Init*", "**", "~",
                                                              "User Presets" });
        case 5:
            return "\xe5\x90\x8d\xe5\x89\x8d \xf0\x9f\x8e\xb9 \xc3\xa9t\xc3\xa9";
        case 6:
            // The last two references name characters XML does not allow: zero, and 0x110000, one
            // past the end of Unicode.
            return "&quot;&lt;&gt;&amp;&#10;&#0;&#x110000;";
        case 7:
            return std::string ("ctrl\x01\x02\x7f\x1b[31m", 12);
        case 8:
            return "Drumth/../../Drumth";
        default:
            return pick (random, std::array<const char*, 4> { "Init", "Drumth", "Flicker", "Zib-Fi Piano" });
    }
}

// An entry must cope with text that earlier damage has already changed, down to an empty string.
struct Damage
{
    const char* name;
    std::function<void (std::string&, Generator&)> apply;
};

const std::vector<Damage>& xmlDamages()
{
    // Entries are drawn by index, so adding, removing or reordering them changes what a given seed
    // and case number replay.
    static const std::vector<Damage> damages {
        { "bad numbers in values",
          [] (std::string& text, Generator& random)
          {
              auto values = attributesNamed (text, "value");
              const auto count = chance (random, 0.7) ? 1 : uniform (random, 1, (int) values.size());

              for (int k = 0; k < count && !values.empty(); ++k)
              {
                  const auto index = (size_t) uniform (random, 0, (int) values.size() - 1);
                  const auto span = values[index];
                  text.replace (span.begin, span.end - span.begin, "value=\"" + badNumber (random) + "\"");
                  // Scanned again because the new value may differ in length and shift the spans
                  // behind it. The same attribute may be drawn twice.
                  values = attributesNamed (text, "value");
              }
          } },
        { "bad numbers in editor settings",
          [] (std::string& text, Generator& random)
          {
              setAttribute (
                  text,
                  pick (random, std::array<const char*, 3> { "WindowSize", "FirstLoad", "BackgroundColour" }),
                  badNumber (random));
          } },
        { "missing attribute",
          [] (std::string& text, Generator& random)
          {
              // Two in five aim at a named setting. If that one is missing, nothing is erased.
              const auto spans
                  = chance (random, 0.4) ? attributesNamed (
                        text, pick (random, std::array<const char*, 4> { "Preset", "FirstLoad", "WindowSize",
                                                                         "BackgroundColour" }))
                                         : attributes (text);

              if (!spans.empty())
              {
                  const auto span = pick (random, spans);
                  const auto from = span.begin > 0 ? span.begin - 1 : 0; // with the space before it
                  text.erase (from, span.end - from);
              }
          } },
        { "duplicated attribute",
          [] (std::string& text, Generator& random)
          {
              const auto spans = attributes (text);

              if (spans.empty())
                  return;

              const auto span = pick (random, spans);
              auto copy = text.substr (span.begin, span.end - span.begin);

              // Keeps the name up to the equals sign, so value="0.5" can become value="nan".
              // Otherwise the copy is an exact repeat.
              if (chance (random, 0.5))
                  copy = copy.substr (0, copy.find ('=') + 1) + "\"" + badNumber (random) + "\"";

              text.insert (span.end, " " + copy);
          } },
        { "extra attribute",
          [] (std::string& text, Generator& random)
          {
              const auto elementsHere = elements (text);
              // One before the end of the root's opening tag is just in front of its ">", and 6 is
              // the length of "<PARAM", so the attribute lands inside a tag either way.
              const auto at = elementsHere.empty() || chance (random, 0.3)
                                  ? insideRoot (text) - 1
                                  : pick (random, elementsHere).begin + 6;
              // With an empty text the subtraction above wraps around to a huge offset, which is
              // cut back here to the end of the text.
              text.insert (std::min (at, text.size()), " extra" + std::to_string (uniform (random, 0, 99))
                                                           + "=\"" + badNumber (random) + "\"");
          } },
        { "duplicated element",
          [] (std::string& text, Generator& random)
          {
              const auto spans = elements (text);

              if (spans.empty())
                  return;

              const auto span = pick (random, spans);
              auto copy = text.substr (span.begin, span.end - span.begin);

              // Only the copy is changed, so the two elements with the same id then disagree.
              if (chance (random, 0.5))
                  setAttribute (copy, "value", badNumber (random));

              // The copy goes either right behind the original or to the top of the root, so the
              // duplicate can come after or before it.
              text.insert (chance (random, 0.5) ? span.end : insideRoot (text), copy);
          } },
        { "extra element",
          [] (std::string& text, Generator& random)
          {
              // Elements with an unknown id or without one of their attributes, a nested one, and
              // content that is no element at all. The PARAM in the CDATA section is plain text to
              // a parser, though elements() would still find it.
              const std::array<std::string, 8> extras {
                  "<PARAM id=\"unknown\" value=\"1\"/>",
                  "<PARAM/>",
                  "<PARAM id=\"gain\"/>",
                  "<PARAM value=\"3\"/>",
                  "<Other a=\"b\"><PARAM id=\"mix\" value=\"nan\"/></Other>",
                  "text between elements",
                  "<!-- a comment -->",
                  "<![CDATA[<PARAM id=\"mix\" value=\"0\"/>]]>"
              };
              text.insert (insideRoot (text), pick (random, extras));
          } },
        { "wrong tag",
          [] (std::string& text, Generator& random)
          {
              const std::array<const char*, 6> tags { "pemberlock",  "PEMBERLOCK", "Other",
                                                      "Pemberlock2", "P",          "PARAM" };
              const auto spans = elements (text);

              // Without any PARAM element, the root is the only tag left to rename.
              if (chance (random, 0.5) || spans.empty())
              {
                  const std::string tag = pick (random, tags);
                  const auto open = text.find ("<Pemberlock");

                  // Skips the "<" and replaces the ten letters of the name.
                  if (open != std::string::npos)
                      text.replace (open + 1, 10, tag);

                  // Searched for after the first replacement, so the offset is current. In three
                  // of ten cases the closing tag keeps its name and no longer matches the opening
                  // one.
                  if (const auto close = text.rfind ("</Pemberlock>");
                      close != std::string::npos && chance (random, 0.7))
                      text.replace (close + 2, 10, tag);
              }
              else
              {
                  text.replace (
                      pick (random, spans).begin + 1, 5,
                      pick (random, std::array<const char*, 4> { "param", "PARAMETER", "PARA", "X" }));
              }
          } },
        { "long or path-like name",
          [] (std::string& text, Generator& random)
          {
              if (chance (random, 0.7))
                  setAttribute (text, "Preset", presetNameFor (random));
              else if (const auto ids = attributesNamed (text, "id"); !ids.empty())
              {
                  const auto span = pick (random, ids);
                  text.replace (span.begin, span.end - span.begin, "id=\"" + presetNameFor (random) + "\"");
              }
          } },
        { "deep nesting",
          [] (std::string& text, Generator& random)
          {
              // Aimed at parsers that recurse: at a depth of 100000 the opening tags alone take
              // 300000 characters. Unclosed, they also swallow the rest of the root.
              const auto depth = pick (random, std::array<int, 6> { 3, 64, 1000, 10000, 30000, 100000 });
              const auto closed = chance (random, 0.6);
              text.insert (insideRoot (text),
                           repeated ("<n>", depth) + (closed ? repeated ("</n>", depth) : ""));
          } },
        { "stray markup",
          [] (std::string& text, Generator& random)
          {
              const std::array<const char*, 22> pieces { "<",   ">",          "/",    "\"",  "'",     "=",
                                                         "&",   ";",          "?",    "!",   "\t",    "&amp;",
                                                         "&#",  "&#x110000;", "&#0;", "&lt", "<?x?>", "<!--",
                                                         "]]>", "<![CDATA[",  "\xe1", "\xff" };
              const auto edits = uniform (random, 1, 12);

              for (int k = 0; k < edits && !text.empty(); ++k)
              {
                  // Drawn anew for each edit, since the one before may have changed the length.
                  const auto at = (size_t) uniform (random, 0, (int) text.size() - 1);
                  const std::string piece = chance (random, 0.2)
                                                ? std::string (1, (char) uniform (random, 0, 255))
                                                : pick (random, pieces);

                  switch (uniform (random, 0, 2))
                  {
                      case 0:
                          text.insert (at, piece);
                          break;
                      case 1:
                          // Overwrites as many characters as the piece has, or fewer at the end of
                          // the text: "&amp;" on the last character replaces one and adds four.
                          text.replace (at, piece.size(), piece);
                          break;
                      default:
                          text.erase (at, (size_t) uniform (random, 1, 16));
                          break;
                  }
              }
          } },
        { "many entities", [] (std::string& text, Generator& random)
          { setAttribute (text, "BackgroundColour", repeated ("&amp;", uniform (random, 1000, 800000))); } },
        { "short document",
          [] (std::string& text, Generator& random)
          {
              const std::array<const char*, 8> documents {
                  "<Pemberlock Preset=\"x\" FirstLoad=\"0\"><PARAM id=\"mAttack\" "
                  "value=\"nan\"/></Pemberlock>",
                  "<Pemberlock FirstLoad=\"0\"/>",
                  "<Pemberlock/>",
                  "<P><P/<?x?>>",
                  "<P a=\"\xe1",
                  "<Pemberlock><PARAM id=\"mix\" value=\"-inf\"/><PARAM id=\"gain\" "
                  "value=\"inf\"/></Pemberlock>",
                  "<?xml version=\"1.0\"?>",
                  ""
              };
              // Discards the whole text with any damage done before. Edits that follow find little
              // or nothing to work on.
              text = pick (random, documents);
          } },
    };

    return damages;
}
} // namespace

std::string damageXml (std::string& text, Generator& random)
{
    const auto& damages = xmlDamages();
    // One damage alone keeps a failure easy to trace; one case in five combines two or three.
    const auto count = chance (random, 0.8) ? 1 : uniform (random, 2, 3);
    std::string description;

    for (int k = 0; k < count; ++k)
    {
        // Drawn with repetition, so the same kind may be applied twice.
        const auto& damage = pick (random, damages);
        damage.apply (text, random);
        description += (k > 0 ? ", " : "") + std::string (damage.name);
    }

    return description;
}

std::string damageBytes (std::string& bytes, Generator& random)
{
    // Three equally likely kinds: flipped bits, a cut end, or noise.
    switch (uniform (random, 0, 2))
    {
        case 0:
        {
            const auto flips = uniform (random, 1, 16);

            // The same bit may be hit twice and so be restored. The description gives the number
            // drawn, even when there was nothing to flip.
            for (int k = 0; k < flips && !bytes.empty(); ++k)
                bytes[(size_t) uniform (random, 0, (int) bytes.size() - 1)]
                    ^= (char) (1 << uniform (random, 0, 7));

            return std::to_string (flips) + " bit flips";
        }
        case 1:
            // Both ends of the range count, so the result may be empty or still complete.
            bytes.resize ((size_t) uniform (random, 0, (int) bytes.size()));
            return "truncated to " + std::to_string (bytes.size()) + " bytes";
        default:
        {
            // Half the time up to 64 leading bytes stay, so a header can survive in front of the
            // noise; otherwise nothing does.
            const auto keep = chance (random, 0.5)
                                  ? std::min<size_t> (bytes.size(), (size_t) uniform (random, 0, 64))
                                  : 0;
            bytes.resize (keep);

            for (auto n = uniform (random, 0, 4096); n > 0; --n)
                bytes += (char) uniform (random, 0, 255);

            return "random bytes after " + std::to_string (keep) + " kept";
        }
    }
}
} // namespace Robustness
