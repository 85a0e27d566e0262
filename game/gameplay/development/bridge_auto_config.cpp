/*
 * Edits JSON template text by byte span instead of parsing it and printing it anew. SpanParser
 * turns the text into a flat node list with offsets, Doc answers lookups on that list and queues
 * edits, and Apply splices the edits into a copy of the text. The two text operations find a
 * stage's anchors, queue changes and return an Edit; the file operations read a file, pass its
 * text on and let Finish report and write. Parse must succeed before any lookup, and lookups keep
 * seeing the old values, because queued edits take effect only in Apply.
 */
#include "game/gameplay/development/bridge_auto_config.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------- JSON with source spans

struct JNode {
  // Other covers numbers, true, false and null. Their values are not converted; callers that need
  // one compare its source text.
  enum Kind { Object, Array, String, Other } kind = Other;
  size_t begin = 0, end = 0;  // [begin, end) in the text
  std::string str;            // decoded, for strings
  struct Member {
    std::string key;
    // Offset of the key's opening quote. RemoveMember cuts from here, and Apply measures the
    // separator before the last member up to here.
    size_t keyBegin = 0;
    // Index into the same node list, not an offset in the text.
    int value = -1;
  };
  std::vector<Member> members;  // objects
  std::vector<int> items;       // arrays
};

// Recursive descent parser that records where each value begins and ends. It keeps a reference to
// the text, so the text must outlive it, and it stops at the first error.
class SpanParser {
 public:
  explicit SpanParser(const std::string& text) : t_(text) {}

  // Index of the root node, or nullopt with `error` set.
  std::optional<int> Parse(std::vector<JNode>& nodes, std::string& error) {
    // The nodes go straight into the caller's vector, which is not cleared first; after a failure
    // it can hold the nodes finished before the error.
    nodes_ = &nodes;
    try {
      Space();
      const int root = Value(0);
      Space();
      // Only whitespace may follow the root value, so a second value after the closing brace is
      // refused.
      if (p_ != t_.size()) Fail("text after the end of the document");
      return root;
    } catch (const std::string& why) {
      error = why;
      return std::nullopt;
    }
  }

 private:
  [[noreturn]] void Fail(const std::string& why) const {
    const size_t line = 1 + static_cast<size_t>(std::count(t_.begin(), t_.begin() + static_cast<long>(std::min(p_, t_.size())), '\n'));
    throw "line " + std::to_string(line) + ": " + why;
  }
  void Space() {
    while (p_ < t_.size() && (t_[p_] == ' ' || t_[p_] == '\t' || t_[p_] == '\n' || t_[p_] == '\r')) ++p_;
  }
  // Gives a zero character at the end of the text. It matches nothing the grammar asks for, so
  // Expect and Value fail there without an end check of their own.
  char Peek() const { return p_ < t_.size() ? t_[p_] : '\0'; }
  void Expect(char c) {
    if (Peek() != c) Fail(std::string("expected '") + c + "'");
    ++p_;
  }
  // Value adds a node only when it is complete, so children come before their parent and the root
  // is last. Links are indices because the vector may move its storage while it grows.
  int Add(JNode n) {
    nodes_->push_back(std::move(n));
    return static_cast<int>(nodes_->size() - 1);
  }
  std::string StringBody() {
    Expect('"');
    std::string out;
    while (true) {
      if (p_ >= t_.size()) Fail("unterminated string");
      const char c = t_[p_++];
      if (c == '"') return out;
      // The cast matters where char is signed: bytes of multi-byte UTF-8 characters would be
      // negative there and would be taken for control characters.
      if (static_cast<unsigned char>(c) < 0x20) Fail("control character in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (p_ >= t_.size()) Fail("unterminated string");
      const char e = t_[p_++];
      switch (e) {
        case '"': case '\\': case '/': out += e; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u':
          // Makes sure four characters are left before the loop below indexes them.
          if (p_ + 4 > t_.size()) Fail("bad \\u escape");
          for (int i = 0; i < 4; ++i)
            if (!std::isxdigit(static_cast<unsigned char>(t_[p_ + static_cast<size_t>(i)]))) Fail("bad \\u escape");
          out += "\\u" + t_.substr(p_, 4);  // kept as written: keys and names here are plain text
          p_ += 4;
          break;
        default: Fail("bad escape in a string");
      }
    }
  }
  int Value(int depth) {
    // Bounds the recursion, so deeply nested input gives an error message instead of exhausting
    // the stack. The root is depth 0, and depth 256 is the last one accepted.
    if (depth > 256) Fail("nested too deeply");
    // Built as a local and not inside the vector: the recursive calls below append nodes, which
    // could invalidate a reference to an element.
    JNode n;
    n.begin = p_;
    const char c = Peek();
    if (c == '{') {
      n.kind = JNode::Object;
      ++p_;
      Space();
      if (Peek() == '}') {
        ++p_;
      } else {
        // After a comma the loop asks for another key, so a trailing comma as in {"a": 1,} fails
        // with a message that a quote was expected.
        while (true) {
          Space();
          JNode::Member m;
          m.keyBegin = p_;
          m.key = StringBody();
          Space();
          Expect(':');
          Space();
          m.value = Value(depth + 1);
          n.members.push_back(std::move(m));
          Space();
          if (Peek() == ',') {
            ++p_;
            continue;
          }
          Expect('}');
          break;
        }
      }
    } else if (c == '[') {
      n.kind = JNode::Array;
      ++p_;
      Space();
      if (Peek() == ']') {
        ++p_;
      } else {
        // A comma must be followed by a value: in [1,] the closing bracket yields an empty word
        // and the error "expected a value".
        while (true) {
          Space();
          n.items.push_back(Value(depth + 1));
          Space();
          if (Peek() == ',') {
            ++p_;
            continue;
          }
          Expect(']');
          break;
        }
      }
    } else if (c == '"') {
      n.kind = JNode::String;
      n.str = StringBody();
    } else {
      // Takes the longest run of letters, digits, signs and dots, then accepts it if it is one of
      // the three literals or starts like a number.
      const size_t s = p_;
      while (p_ < t_.size() && (std::isalnum(static_cast<unsigned char>(t_[p_])) || t_[p_] == '-' || t_[p_] == '+' ||
                                t_[p_] == '.'))
        ++p_;
      const std::string word = t_.substr(s, p_ - s);
      if (word.empty()) Fail("expected a value");
      if (word != "true" && word != "false" && word != "null" &&
          !(std::isdigit(static_cast<unsigned char>(word[0])) || word[0] == '-'))
        Fail("unexpected \"" + word + "\"");
      n.kind = JNode::Other;
    }
    // Taken before any trailing whitespace is skipped, so Source returns the value alone.
    n.end = p_;
    return Add(std::move(n));
  }

  const std::string& t_;
  size_t p_ = 0;
  std::vector<JNode>* nodes_ = nullptr;
};

// ---------------------------------------------------------------- the document and its edits

class Doc {
 public:
  // The spans in the nodes are offsets into this string, so it must stay unchanged from Parse
  // until Apply.
  std::string text;
  std::vector<JNode> nodes;
  // Index of the root object, which Parse sets; -1 until then.
  int root = -1;

  bool Parse(std::string& error) {
    SpanParser p(text);
    auto r = p.Parse(nodes, error);
    if (!r) return false;
    root = *r;
    // Both operations look up members on the root, so a file holding just an array or a string is
    // turned away here.
    if (nodes[static_cast<size_t>(root)].kind != JNode::Object) {
      error = "the root is not an object node";
      return false;
    }
    return true;
  }
  const JNode& N(int i) const { return nodes[static_cast<size_t>(i)]; }
  // Gives -1 for a negative index, a non-object or an absent key. Lookups can therefore be chained
  // without checks between them, as Anchors does with "add" and "Grid/Fixed_hinges". With
  // duplicate keys the first one counts.
  int Member(int obj, const std::string& key) const {
    if (obj < 0 || N(obj).kind != JNode::Object) return -1;
    for (const auto& m : N(obj).members)
      if (m.key == key) return m.value;
    return -1;
  }
  // An absent key, a value that is not a string and an empty string all come back as empty;
  // callers that must tell them apart use Member.
  std::string Str(int obj, const std::string& key) const {
    const int v = Member(obj, key);
    return v >= 0 && N(v).kind == JNode::String ? N(v).str : std::string();
  }
  std::string Source(int v) const { return text.substr(N(v).begin, N(v).end - N(v).begin); }
  // A node (object) whose "id" is `id`, anywhere below `from`.
  int FindById(int from, const std::string& id) const {
    // Tests the object itself before going down, depth first, so the first match in text order
    // wins. It descends through every member, not just "children", and so also reaches nodes
    // listed under "add".
    if (from < 0) return -1;
    const JNode& n = N(from);
    if (n.kind == JNode::Object && Str(from, "id") == id) return from;
    if (n.kind == JNode::Object)
      for (const auto& m : n.members)
        if (int f = FindById(m.value, id); f >= 0) return f;
    if (n.kind == JNode::Array)
      for (int i : n.items)
        if (int f = FindById(i, id); f >= 0) return f;
    return -1;
  }
  // The child node named `name` in a node's "children".
  int Child(int node, const std::string& name) const {
    const int kids = Member(node, "children");
    if (kids < 0 || N(kids).kind != JNode::Array) return -1;
    for (int k : N(kids).items)
      if (N(k).kind == JNode::Object && Str(k, "name") == name) return k;
    return -1;
  }

  // ---- edits, applied together at the end
  void Replace(int v, std::string with) { edits_.push_back({N(v).begin, N(v).end, std::move(with), 0}); }
  void SetMember(int obj, const std::string& key, std::string valueText) {
    // The value text is JSON source, so strings must already be quoted. An existing value has its
    // span replaced; a new key waits in inserts_, and several new keys for one object come out in
    // call order.
    if (int v = Member(obj, key); v >= 0) {
      Replace(v, std::move(valueText));
      return;
    }
    inserts_[obj].push_back({key, std::move(valueText)});
  }
  // Cuts the member together with one comma. In {"a": 1, "b": 2}, removing b drops offsets 7 to 15
  // and leaves {"a": 1}; removing a drops offsets 1 to 9 and leaves {"b": 2}. An absent key queues
  // nothing.
  void RemoveMember(int obj, const std::string& key) {
    const auto& ms = N(obj).members;
    for (size_t i = 0; i < ms.size(); ++i) {
      if (ms[i].key != key) continue;
      size_t b = ms[i].keyBegin, e = N(ms[i].value).end;
      if (i > 0) {
        b = N(ms[i - 1].value).end;  // from the comma before it
      } else if (ms.size() > 1) {
        e = ms[1].keyBegin;  // up to the next key
      }
      edits_.push_back({b, e, "", 0});
      return;
    }
  }
  // Builds the new text from the queued edits and leaves the Doc as it was. Replaced and removed
  // spans must not overlap, since each is applied by its offsets in the unedited text.
  std::string Apply() const {
    std::vector<Span> all = edits_;
    for (const auto& [obj, list] : inserts_) {
      const JNode& o = N(obj);
      std::string add;
      size_t at;
      if (o.members.empty()) {
        at = o.begin + 1;
        for (size_t i = 0; i < list.size(); ++i) add += (i ? ", " : "") + Quote(list[i].first) + ": " + list[i].second;
      } else {
        // Laid out like the last member: the same separator before each new one.
        const auto& last = o.members.back();
        // For a sole member the separator is measured from the opening brace. In { "a": 1 } the
        // gap is the brace and a space; without the brace a space is left, and the new key follows
        // as ", " and its text. In an indented file the gap carries the newline and indentation.
        const size_t prevEnd = o.members.size() > 1 ? N(o.members[o.members.size() - 2].value).end : o.begin;
        std::string gap = text.substr(prevEnd, last.keyBegin - prevEnd);
        if (!gap.empty() && (gap[0] == ',' || gap[0] == '{')) gap.erase(0, 1);
        at = N(last.value).end;
        for (const auto& [k, v] : list) add += "," + gap + Quote(k) + ": " + v;
      }
      all.push_back({at, at, add, 1});
    }
    // Sorted from the end of the text to its start, so that a splice never shifts the offsets of
    // those still to come.
    std::sort(all.begin(), all.end(), [](const Span& a, const Span& b) {
      if (a.begin != b.begin) return a.begin > b.begin;
      return a.order > b.order;
    });
    std::string out = text;
    for (const Span& s : all) out.replace(s.begin, s.end - s.begin, s.with);
    return out;
  }
  static std::string Quote(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    return out + "\"";
  }

 private:
  struct Span {
    size_t begin, end;
    std::string with;
    // 0 for replacements and removals, 1 for inserted members.
    int order;
  };
  std::vector<Span> edits_;
  // Keyed by the object's node index; each entry lists key and value text in the order they were
  // set.
  std::map<int, std::vector<std::pair<std::string, std::string>>> inserts_;
};

// The index is the anchor's place in the list Anchors returns, counted from 0 across both of its
// sources.
std::string Label(const Doc& d, int node, size_t index) {
  std::string n = d.Str(node, "name");
  return n.empty() ? "anchor " + std::to_string(index) : n;
}

// The anchor nodes of a stage node.
std::vector<int> Anchors(const Doc& d, int stage) {
  // Collects the "add" list first and then the children of the stage's own Grid/Fixed_hinges.
  // Either may be absent, and entries that are not objects are dropped.
  std::vector<int> out;
  const int add = d.Member(stage, "add");
  const int listed = d.Member(add, "Grid/Fixed_hinges");
  if (listed >= 0 && d.N(listed).kind == JNode::Array)
    for (int i : d.N(listed).items)
      if (d.N(i).kind == JNode::Object) out.push_back(i);
  const int grid = d.Child(stage, "Grid");
  const int holder = grid >= 0 ? d.Child(grid, "Fixed_hinges") : -1;
  const int kids = d.Member(holder, "children");
  if (kids >= 0 && d.N(kids).kind == JNode::Array)
    for (int i : d.N(kids).items)
      if (d.N(i).kind == JNode::Object) out.push_back(i);
  return out;
}

// The stage nodes a level's LevelMap lists, in order.
std::vector<int> LevelStages(const Doc& d, std::string& error) {
  // Sets the error only when no LevelMap is found. A map without a usable stage list gives an
  // empty result and no error, so the caller has to test the error, not the size.
  const int comps = d.Member(d.root, "components");
  int map = -1;
  if (comps >= 0 && d.N(comps).kind == JNode::Array)
    for (int c : d.N(comps).items)
      if (d.Str(c, "type") == "Spanfolk.Gameplay.LevelMap") map = c;
  if (map < 0) {
    error = "no Spanfolk.Gameplay.LevelMap on the root";
    return {};
  }
  std::vector<int> out;
  const int list = d.Member(map, "bridgeStages");
  if (list < 0 || d.N(list).kind != JNode::Array) return out;
  for (int ref : d.N(list).items) {
    // Stage references are strings made of "#" and an id: "#12" looks for the id "12". Entries of
    // another form, or whose id is not found, are passed over without a message.
    if (d.N(ref).kind != JNode::String || d.N(ref).str.rfind('#', 0) != 0) continue;
    const int s = d.FindById(d.root, d.N(ref).str.substr(1));
    if (s >= 0) out.push_back(s);
  }
  return out;
}

// The sprite component of a node as written in it (own components), or -1.
int OwnSpriteRenderer(const Doc& d, int node) {
  const int comps = d.Member(node, "components");
  if (comps < 0 || d.N(comps).kind != JNode::Array) return -1;
  for (int c : d.N(comps).items)
    if (d.Str(c, "type") == "SpriteRenderer") return c;
  return -1;
}

// What ConfigHingeText needs to know about a template: whether its root draws a sprite, which one,
// and whether it brings children along.
struct TemplateFacts {
  bool hasRenderer = false;
  std::string sprite;
  bool hasChildren = false;
};

// Looks at the template's own root only. A file that cannot be opened and one that cannot be
// parsed give the same empty result, which makes the caller skip the anchor.
std::optional<TemplateFacts> ReadTemplate(const fs::path& resources, const std::string& path) {
  std::ifstream in(resources / (path + ".json"), std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream buf;
  buf << in.rdbuf();
  Doc d;
  d.text = buf.str();
  std::string error;
  if (!d.Parse(error)) return std::nullopt;
  TemplateFacts f;
  if (int r = OwnSpriteRenderer(d, d.root); r >= 0) {
    f.hasRenderer = true;
    f.sprite = d.Str(r, "sprite");
  }
  const int kids = d.Member(d.root, "children");
  f.hasChildren = kids >= 0 && !d.N(kids).items.empty();
  return f;
}

// Reads in binary mode, so line endings reach the edit and the written file untouched.
std::optional<std::string> ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream buf;
  buf << in.rdbuf();
  return buf.str();
}

}  // namespace

// ---------------------------------------------------------------- operations on text

BridgeAutoConfig::Edit BridgeAutoConfig::UpdateLevelText(const std::string& text) {
  // Collects one change line per anchor whose scale differs and queues the edit beside it. On an
  // error the result carries no text and ok stays false.
  Edit out;
  Doc d;
  d.text = text;
  if (!d.Parse(out.error)) {
    out.error = "cannot parse: " + out.error;
    return out;
  }
  std::vector<int> stages = LevelStages(d, out.error);
  if (!out.error.empty()) return out;
  static const std::string kScale = "[1.5, 1.5, 0]";
  for (int s : stages) {
    // A stage without a name is reported by its id.
    const std::string stageName = d.Str(s, "name").empty() ? d.Str(s, "id") : d.Str(s, "name");
    const std::vector<int> anchors = Anchors(d, s);
    for (size_t i = 0; i < anchors.size(); ++i) {
      const int a = anchors[i];
      const int scale = d.Member(a, "scale");
      if (scale >= 0) {
        std::string now = d.Source(scale);
        // The comparison ignores whitespace, so "[ 1.5, 1.5, 0 ]" counts as already set and keeps
        // its layout. It is still a comparison of text: "[1.50, 1.5, 0]" is rewritten.
        std::string compact;
        for (char c : now)
          if (c != ' ' && c != '\n' && c != '\t' && c != '\r') compact += c;
        if (compact == "[1.5,1.5,0]" || compact == "[1.5,1.5,0.0]") continue;
        out.changes.push_back(stageName + "/" + Label(d, a, i) + ": scale " + now + " -> " + kScale);
      } else {
        out.changes.push_back(stageName + "/" + Label(d, a, i) + ": scale (none) -> " + kScale);
      }
      d.SetMember(a, "scale", kScale);
    }
  }
  // Without queued edits this is the input text, and ok is still true; an empty changes list is
  // what tells the caller there is nothing to write.
  out.text = d.Apply();
  out.ok = true;
  return out;
}

BridgeAutoConfig::Edit BridgeAutoConfig::ConfigHingeText(const std::string& text, const std::string& stageId,
                                                         const fs::path& resources) {
  // Decides for each anchor which sprite it shows, then queues the new child and the switched-off
  // renderer. An anchor that is skipped gets no edits at all, since both skips come before the
  // first SetMember.
  Edit out;
  Doc d;
  d.text = text;
  if (!d.Parse(out.error)) {
    out.error = "cannot parse: " + out.error;
    return out;
  }
  // An empty id is not passed to FindById: Str returns an empty string for a missing id, so it
  // would match the first object that has none.
  const int stage = stageId.empty() ? d.root : d.FindById(d.root, stageId);
  if (stage < 0) {
    out.error = "no node with the id \"" + stageId + "\"";
    return out;
  }
  const std::vector<int> anchors = Anchors(d, stage);
  for (size_t i = 0; i < anchors.size(); ++i) {
    const int a = anchors[i];
    const std::string label = Label(d, a, i);
    // The sprite the anchor shows: its own renderer, its override, or its template's.
    std::string sprite;
    bool hasRenderer = false;
    const int own = OwnSpriteRenderer(d, a);
    const std::string tpl = d.Str(a, "template");
    const int set = d.Member(a, "set");
    const int setRenderer = d.Member(set, "SpriteRenderer");
    // A renderer written in the anchor itself is preferred; the template file is opened only when
    // there is none.
    if (own >= 0) {
      hasRenderer = true;
      sprite = d.Str(own, "sprite");
    } else if (!tpl.empty()) {
      auto facts = ReadTemplate(resources, tpl);
      if (!facts) {
        out.skipped.push_back(label + ": its template \"" + tpl + "\" cannot be read");
        continue;
      }
      if (facts->hasChildren) {
        out.skipped.push_back(label + ": its template \"" + tpl + "\" brings children that an override cannot remove");
        continue;
      }
      hasRenderer = facts->hasRenderer;
      sprite = facts->sprite;
    }
    if (!hasRenderer) continue;  // nothing to show: left as it is
    // A sprite named in the "set" override replaces the one found above, but an override without a
    // sprite leaves it standing.
    if (setRenderer >= 0 && !d.Str(setRenderer, "sprite").empty()) sprite = d.Str(setRenderer, "sprite");

    // Always laid out the same way, because the check below compares it with the source text. A
    // second run finds an identical child and reports no change; the same child in another layout
    // is reported and rewritten.
    const std::string body = "[{ \"name\": \"body\", \"position\": [0, 0, 0], \"components\": [{ \"type\": "
                             "\"SpriteRenderer\", \"sprite\": " + Doc::Quote(sprite) + " }] }]";
    const int kids = d.Member(a, "children");
    if (kids < 0 || d.Source(kids) != body) out.changes.push_back(label + ": one child \"body\" showing " + Doc::Quote(sprite));
    d.SetMember(a, "children", body);
    // Children listed under "add" would join the new one, and the anchor is to end up with a
    // single child.
    if (d.Member(a, "add") >= 0) {
      out.changes.push_back(label + ": added children removed");
      d.RemoveMember(a, "add");
    }
    // Four places can hold the switch: the anchor's own component, an existing renderer override,
    // a "set" without one, or no "set" at all. A missing "enabled" counts as on. What the last two
    // write is found by the second branch on the next run, so nothing is reported twice.
    if (own >= 0) {
      const int en = d.Member(own, "enabled");
      if (en < 0 || d.Source(en) != "false") {
        out.changes.push_back(label + ": own sprite renderer off");
        d.SetMember(own, "enabled", "false");
      }
    } else if (setRenderer >= 0) {
      const int en = d.Member(setRenderer, "enabled");
      if (en < 0 || d.Source(en) != "false") {
        out.changes.push_back(label + ": own sprite renderer off");
        d.SetMember(setRenderer, "enabled", "false");
      }
    } else if (set >= 0) {
      out.changes.push_back(label + ": own sprite renderer off");
      d.SetMember(set, "SpriteRenderer", "{ \"enabled\": false }");
    } else {
      out.changes.push_back(label + ": own sprite renderer off");
      d.SetMember(a, "set", "{ \"SpriteRenderer\": { \"enabled\": false } }");
    }
  }
  out.text = d.Apply();
  out.ok = true;
  return out;
}

// ---------------------------------------------------------------- files

fs::path BridgeAutoConfig::Resolve(const std::string& pathOrResource) {
  // An existing path wins over a resource name. If neither exists the input comes back unchanged,
  // so the later read error names what the user typed.
  fs::path p(pathOrResource);
  if (fs::exists(p)) return p;
  fs::path r = engine::AssetStore::Root() / "Resources" / (pathOrResource + ".json");
  return fs::exists(r) ? r : p;
}

bool BridgeAutoConfig::ReplaceFile(const fs::path& file, const std::string& text, std::string& error) {
  // The temporary file sits in the target's own directory, so the rename stays on one file system
  // and replaces the file in a single step. The process id keeps two runs from sharing a name.
  const fs::path tmp = file.parent_path() / ("." + file.filename().string() + ".tmp-" + std::to_string(::getpid()));
  {
    // The inner block closes the stream before the rename. The flush comes before the check
    // because a full disk may show only when buffered data is written out.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    if (!out) {
      error = "cannot write " + tmp.string();
      std::error_code ec;
      fs::remove(tmp, ec);
      return false;
    }
  }
  std::error_code ec;
  fs::rename(tmp, file, ec);
  if (ec) {
    // The message is built before the removal, which overwrites ec.
    error = "cannot rename " + tmp.string() + " over " + file.string() + ": " + ec.message();
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

namespace {
// Returns 0 or 1, which UpdateLevel adds up as its count of failed files. A dry run with changes
// counts as handled.
int Finish(const fs::path& file, const BridgeAutoConfig::Edit& e, bool dryRun, std::ostream& out) {
  if (!e.ok) {
    engine::LogError(file.string() + ": " + e.error + "; file left as it was");
    return 1;
  }
  for (const std::string& s : e.skipped) engine::LogWarning(file.string() + ": " + s + "; left as it was");
  for (const std::string& c : e.changes) out << (dryRun ? "would change " : "changed ") << file.string() << ": " << c << "\n";
  // With nothing to change the file is not rewritten, so its modification time stays too.
  if (dryRun || e.changes.empty()) return 0;
  std::string error;
  if (!BridgeAutoConfig::ReplaceFile(file, e.text, error)) {
    engine::LogError(file.string() + ": " + error + "; file left as it was");
    return 1;
  }
  return 0;
}
}  // namespace

int BridgeAutoConfig::UpdateLevel(const std::vector<std::string>& levels, bool dryRun, std::ostream& out) {
  // A level that fails is counted and the loop goes on, so one bad file does not keep the others
  // from being edited.
  int failed = 0;
  for (const std::string& level : levels) {
    const fs::path file = Resolve(level);
    auto text = ReadFile(file);
    if (!text) {
      engine::LogError(file.string() + ": cannot be read");
      ++failed;
      continue;
    }
    failed += Finish(file, UpdateLevelText(*text), dryRun, out);
  }
  // A run where a file could not be handled is not reported as a success.
  if (failed == 0) engine::Log("update success");
  else engine::LogError("update failed for " + std::to_string(failed) + " file(s)");
  return failed;
}

int BridgeAutoConfig::ConfigHinge(const std::string& targetObject, const std::string& stageId, bool dryRun,
                                  std::ostream& out) {
  const fs::path file = Resolve(targetObject);
  auto text = ReadFile(file);
  if (!text) {
    engine::LogError(file.string() + ": cannot be read");
    return 1;
  }
  // The Resources folder is passed in because anchors may name templates, which are read from
  // there.
  return Finish(file, ConfigHingeText(*text, stageId, engine::AssetStore::Root() / "Resources"), dryRun, out);
}
