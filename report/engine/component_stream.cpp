// Component streams: the big-endian records a tree is stored in, the builder
// that makes a tree from records and the writer that makes records from a
// tree. Copies go from the writer straight into a builder.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/memory.h"
#include "foundation/streams/bigendian.h"
#include "report/engine/components.h"
#include "screen/edits.h"

namespace {

// Edit types carried with every component, in stream order.
const int kStreamEdits[] = {59, 72, 74, 77, 58, 122, 123, 124, 125};

// The name of a payload: its bytes up to the first 0 (or its end).
std::string payload_text(const rw_component_record &r) {
  // A record without a payload may carry a null pointer, which memchr must not get.
  if (!r.payload) return {};
  const void *z = std::memchr(r.payload, 0, r.length);
  size_t n = z ? static_cast<size_t>(static_cast<const uint8_t *>(z) - r.payload) : r.length;
  return std::string(reinterpret_cast<const char *>(r.payload), n);
}

// Stops at the first null link, which is the head itself when the list is empty, so no case for an
// empty list is needed.
void append_chain(rw_component **head, rw_component *c) {
  while (*head) head = &(*head)->next;
  *head = c;
}

void free_list(rw_component *&list) { rw_tree_free(&list); }

// Builds a tree from records, in stream order.
class builder {
 public:
  // Runs after a failed feed too and releases the half-built tree. When the first record was a
  // shared Group, shared_ and root_ are the same chain, and freeing both would release it twice.
  // After finish() both are null.
  ~builder() {
    if (shared_ != root_) free_list(shared_);
    rw_tree_free(&root_);
  }

  // Answers 0 to go on and -1 to give up; a type without a case, RWR_END included, gives -1.
  int feed(const rw_component_record &r) {
    switch (r.type) {
      case RWR_REPORT: return report(r);
      case RWR_NAME: return name_item(r);
      case RWR_FORMAT: return format(r);
      case RWR_GROUP: return group(r);
      case RWR_DETAIL: return detail(r);
      case RWR_SELECT: return select(r);
      case RWR_ACTION: return action(r);
      case RWR_PROP: return property(r);
      case RWR_EDITS: return edits(r);
      case RWR_SHARED_GROUP: return shared_group(r);
    }
    return -1;
  }

  // Hands the tree over; -1 (and nothing stored) when the finishing copy fails.
  int finish(rw_component **link) {
    // The Details since the last Format still lack their Groups, so they get their copies before
    // the shared originals are freed.
    if (copy_shared() < 0) return -1;
    if (shared_ != root_) free_list(shared_);
    // With both pointers cleared the destructor finds nothing to release, and the tree belongs to
    // the caller.
    shared_ = nullptr;
    *link = root_;
    root_ = nullptr;
    rw_tree_link_pass(link);
    return 0;
  }

 private:
  // root_ and shared_ own their chains. The others are places inside those chains that tell where
  // the next record goes, so whatever frees a part of the tree must clear the ones that point into
  // it.
  rw_component *root_ = nullptr, *report_ = nullptr, *format_ = nullptr, *shared_ = nullptr,
               *group_ = nullptr, *name_ = nullptr, *detail_ = nullptr, *first_detail_ = nullptr,
               *action_ = nullptr, *last_ = nullptr;
  // It is the address of a list head inside a component, so it dies with that component.
  rw_component **insert_ = nullptr;  // where the first Action of the selected list goes
  bool group_shared_ = false;        // the current Group is in the shared list
  rw_component *shared_last_ = nullptr;  // last of the shared Groups

  // A new component from its record: the root when it is the first, else
  // after `after` when there is one.
  rw_component *make(int kind, const rw_component_record &r, rw_component *after) {
    // When there is a root but no `after`, the new component is linked nowhere, and the caller
    // must place it at once or it is lost.
    rw_component *c = rw_component_alloc(kind);
    if (!c) return nullptr;
    std::string name = payload_text(r);
    // The component is not linked yet, so freeing it here touches nothing else.
    if (!name.empty() && rw_component_set_name(c, name.c_str())) {
      rw_tree_free(&c);
      return nullptr;
    }
    // The word of a component record is its whole set of bit properties.
    c->flags = r.word;
    if (!root_) {
      root_ = c;
    } else if (after) {
      c->next = after->next;
      after->next = c;
    }
    // Edit records name no component; they go to the one made last.
    last_ = c;
    return c;
  }

  // As make(), and without `after` the head of `list`; one that finds no
  // place joins the root's sibling chain, so that every component made is
  // released with the tree.
  rw_component *make_placed(int kind, const rw_component_record &r, rw_component *after,
                            rw_component **list) {
    // Read before make(), which sets root_ for the first component. That one is already placed and
    // must not be linked a second time.
    bool first = root_ == nullptr;
    rw_component *c = make(kind, r, after);
    if (!c || first || after) return c;
    if (list) {
      // Goes in front of what the list holds. Callers pass no `after` for the first record of a
      // list and the previous component for later ones, which keeps stream order.
      c->next = *list;
      *list = c;
    } else {
      append_chain(&root_->next, c);
    }
    return c;
  }

  // Drops the places the next records would use when they lie in a list
  // about to be freed (a damaged stream can put them there).
  void forget_within(rw_component *list) {
    // found[0] to found[5] answer for places in the same order, and found[6] for insert, so the
    // three lists of names here must stay in step.
    struct Seen {
      rw_component *places[6];
      rw_component **insert;
      bool found[7];
    } seen{{group_, last_, action_, name_, detail_, first_detail_}, insert_, {}};
    // The walk covers children and following siblings, as rw_tree_free does, so it meets just the
    // components that are about to go. Null places match nothing, because an entered link is never
    // null.
    rw_tree_walk(&list, [](rw_component **at, int how, void *data) {
      auto *s = static_cast<Seen *>(data);
      if (how != RWW_ENTER) return 0;
      for (int i = 0; i < 6; ++i) s->found[i] |= *at == s->places[i];
      // insert_ points at a list head rather than at a component, so it is compared with the
      // address of each child list.
      for (rw_component *&l : (*at)->lists) s->found[6] |= s->insert == &l;
      return 0;
    }, &seen);
    if (seen.found[0]) group_ = nullptr;
    if (seen.found[1]) last_ = nullptr;
    if (seen.found[2]) action_ = nullptr;
    if (seen.found[3]) name_ = nullptr;
    if (seen.found[4]) detail_ = nullptr;
    if (seen.found[5]) first_detail_ = nullptr;
    if (seen.found[6]) insert_ = nullptr;
  }

  // Gives every Detail of subtype Detail from first_detail_ on its own copy of the shared Groups,
  // in place of any Groups it had. Other subtypes, such as Instance, are passed over. With three
  // Details and two shared Groups, six Groups are made.
  int copy_shared() {
    if (shared_) {
      for (rw_component *d = first_detail_; d; d = d->next) {
        if (d->kind != RWC_DETAIL || d->ints[0] != RWD_SUBTYPE_DETAIL) continue;
        // Only the shared Groups: when they lead the root's chain, other
        // components may follow them there.
        rw_component *rest = shared_last_->next;
        // rw_tree_copy takes the following siblings along, so the chain is cut after the last
        // shared Group for the time of the copy.
        shared_last_->next = nullptr;
        rw_component *copy = rw_tree_copy(shared_);
        // Joined again before the result is looked at, so that a failed copy does not lose the
        // rest of the chain.
        shared_last_->next = rest;
        if (!copy) return -1;
        // The walk reads the list, so it has to come before the free.
        forget_within(d->lists[RWL_GROUPS]);
        rw_tree_free(&d->lists[RWL_GROUPS]);
        d->lists[RWL_GROUPS] = copy;
      }
    }
    // The next Detail starts a new run; the ones handled here are not filled again.
    first_detail_ = nullptr;
    return 0;
  }
  // Ends the shared Groups. When they are also the root they stay in the tree, and only the
  // pointer to them is dropped.
  void drop_shared() {
    if (shared_ != root_) {
      forget_within(shared_);
      free_list(shared_);
    }
    // shared_last_ may keep its old value, because it is read only while shared_ is set.
    shared_ = nullptr;
    if (group_shared_) group_ = nullptr;
    group_shared_ = false;
  }

  // Closes the previous Report: its Details get their shared Groups and the places inside it are
  // forgotten. A second Report finds neither `after` nor a list, so it joins the root's sibling
  // chain.
  int report(const rw_component_record &r) {
    if (copy_shared() < 0) return -1;
    drop_shared();
    report_ = format_ = group_ = name_ = detail_ = action_ = nullptr;
    insert_ = nullptr;
    rw_component *c = make_placed(RWC_REPORT, r, nullptr, nullptr);
    if (!c) return -1;
    report_ = c;
    return 0;
  }

  int name_item(const rw_component_record &r) {
    // Without a Report, a name item can only be the root or follow a root that is a name item
    // itself.
    if (!report_ && root_ && root_->kind != RWC_NAME) return -1;
    rw_component *c = make_placed(RWC_NAME, r, name_, report_ ? &report_->lists[RWL_PARAMS] : nullptr);
    if (!c) return -1;
    name_ = c;
    return 0;
  }

  // A new Format starts with the ints and strings of the one before it, and the property records
  // that follow overwrite them. On failure it is already linked, so the builder's destructor
  // releases it.
  int new_format(const rw_component_record &r, int value) {
    rw_component *prev = format_;
    rw_component *c = make_placed(RWC_FORMAT, r, format_, report_ ? &report_->lists[RWL_FORMATS] : nullptr);
    if (!c) return -1;
    format_ = c;
    // The next Detail becomes the head of this Format's list instead of following one of the old
    // Format.
    detail_ = nullptr;
    if (prev) {
      uint32_t flags = c->flags;
      if (rw_prop_copy(prev, c, 0)) return -1;
      c->flags = flags;
      // Value 3 takes over the page header and footer as well, as deep copies, since each Format
      // owns its lists.
      if (value == 3) {
        for (int list : {RWL_HEADER, RWL_FOOTER}) {
          if (!prev->lists[list]) continue;
          if (!(c->lists[list] = rw_tree_copy(prev->lists[list]))) return -1;
        }
      }
    }
    return 0;
  }

  // Every value first hands the shared Groups to the Details read so far. Values 0 and 1 then end
  // the sharing, and 1 makes no Format at all. With other values the shared Groups live on and
  // also serve the Details of the new Format.
  int format(const rw_component_record &r) {
    if (copy_shared() < 0) return -1;
    action_ = nullptr;
    insert_ = nullptr;
    if (r.value == 0 || r.value == 1) drop_shared();
    if (r.value == 0 || r.value == 1) group_ = nullptr;
    if (r.value == 1) return 0;
    return new_format(r, r.value);
  }

  int detail(const rw_component_record &r) {
    // A Detail below another kind of root needs a Format to hang on, so an unnamed one with no
    // flags is made first. A Detail that opens the stream becomes the root, and no Format is made.
    if (!detail_ && !format_ && root_ && root_->kind != RWC_DETAIL) {
      rw_component_record plain{RWR_FORMAT, 0, 0, 0, nullptr};
      if (new_format(plain, 0)) return -1;
    }
    rw_component *c = make_placed(RWC_DETAIL, r, detail_, format_ ? &format_->lists[RWL_DETAILS] : nullptr);
    if (!c) return -1;
    // The subtype; copy_shared() and the link pass read it from here.
    c->ints[0] = r.value;
    detail_ = c;
    // Marks where copy_shared() begins; it follows the sibling links from there.
    if (!first_detail_) first_detail_ = c;
    // A Group of an earlier Detail is no place for the next one; shared
    // Groups go on collecting.
    if (!group_shared_) group_ = nullptr;
    // Actions that follow belong to the Detail itself until a select record names another list.
    insert_ = &c->lists[RWL_ACTIONS];
    action_ = nullptr;
    return 0;
  }

  int group(const rw_component_record &r) {
    // A Group needs a Detail to hang on, unless it is the root or joins a root that is a Group.
    if (!detail_ && root_ && root_->kind != RWC_GROUP) return -1;
    // A shared Group is in another chain, so a Group of the Detail's own must not be linked behind
    // it.
    rw_component *after = group_shared_ ? nullptr : group_;
    rw_component *c = make_placed(RWC_GROUP, r, after, detail_ ? &detail_->lists[RWL_GROUPS] : nullptr);
    if (!c) return -1;
    c->prev_group = after;
    // A Group placed in front of others becomes their predecessor. The kind is tested because
    // other components can follow in the root's sibling chain.
    if (c->next && c->next->kind == RWC_GROUP) c->next->prev_group = c;
    group_ = c;
    group_shared_ = false;
    return 0;
  }

  // make() leaves the first shared Group unlinked unless the tree is still empty, so shared_ takes
  // it here. Later ones go behind shared_last_, which also marks the end of the shared run for
  // copy_shared().
  int shared_group(const rw_component_record &r) {
    rw_component *after = shared_ ? shared_last_ : nullptr;
    rw_component *c = make(RWC_GROUP, r, after);
    if (!c) return -1;
    if (!after) shared_ = c;
    c->prev_group = after;
    shared_last_ = c;
    group_ = c;
    group_shared_ = true;
    return 0;
  }

  // Chooses the list the next Actions go to: 0 and 1 are the page header and footer of the Format,
  // 2 and 3 the head and foot of the Group.
  int select(const rw_component_record &r) {
    action_ = nullptr;
    insert_ = nullptr;
    rw_component *owner = nullptr;
    int list = 0;
    switch (r.value) {
      case 0: owner = format_; list = RWL_HEADER; break;
      case 1: owner = format_; list = RWL_FOOTER; break;
      case 2: owner = group_; list = RWL_HEAD; break;
      case 3: owner = group_; list = RWL_FOOT; break;
      default: return -1;
    }
    // Without an owner insert_ stays null, and the Actions that follow join the root's sibling
    // chain. Emptying the list matters after a Format of value 3: a select of 0 discards the
    // copied header, so that its own Actions replace it.
    if (owner) {
      // What the list held goes; so do the places the next records would
      // use in it (the last component, which edits go to, among them).
      forget_within(owner->lists[list]);
      rw_tree_free(&owner->lists[list]);
      insert_ = &owner->lists[list];
    }
    return 0;
  }

  int action(const rw_component_record &r) {
    // The first Action after a select or Detail goes to insert_, later ones behind the previous
    // Action.
    rw_component *c = make_placed(RWC_ACTION, r, action_, action_ ? nullptr : insert_);
    if (!c) return -1;
    c->ints[0] = r.value;
    action_ = c;
    return 0;
  }

  // The word is a property id: the low byte picks the current component of that kind, the next
  // byte the value kind, and the upper 16 bits the slot. A low byte of 2 means the current Format.
  int property(const rw_component_record &r) {
    rw_component *c = nullptr;
    switch (r.word & 0xFF) {
      case RWC_REPORT: c = report_; break;
      case RWC_FORMAT: c = format_; break;
      case RWC_DETAIL: c = detail_; break;
      case RWC_GROUP: c = group_; break;
      case RWC_ACTION: c = action_; break;
      case RWC_NAME: c = name_; break;
      default: return -1;
    }
    // A property for a component that does not exist is skipped and does not end the build.
    if (!c) return 0;
    switch ((r.word >> 8) & 0xFF) {
      case RWV_STRING: {
        // Length 0 stands for a null string and clears the slot. An empty string has length 1, its
        // 0 byte, and is stored as an empty string.
        if (!r.length) {
          rw_prop_set_str(c, r.word, nullptr);
          return 0;
        }
        std::string text = payload_text(r);
        if (rw_prop_set_str(c, r.word, text.c_str())) {
          // A slot of this component that refused the text: out of memory.
          return (r.word >> 16) < static_cast<uint32_t>(c->nstrings) ? -1 : 0;
        }
        // The whole id is compared, so a colon in another string property does not set the bit.
        if (r.word == RWP_ACTION_STRING && text.find(':') != std::string::npos) c->flags |= RWC_ACTION_COLON;
        return 0;
      }
      case RWV_INT:
      case RWV_BIT:
        // The result is ignored: the value has 16 bits and is always in range, so a refusal can
        // only mean a slot this component lacks.
        rw_prop_set_int(c, r.word, r.value);
        return 0;
    }
    return 0;
  }

  int edits(const rw_component_record &r) {
    if (!last_) return 0;
    // The leading run of well-formed edits, terminated, so a damaged payload
    // cannot lead the edit store past its end.
    std::vector<uint8_t> packed;
    for (size_t at = 0; r.payload && at < r.length;) {
      // The first byte of an edit is its full length, counting itself and the type byte, so less
      // than 2 cannot be an edit. For 4 59 1 2 9 72 the first four bytes are taken; then 9 exceeds
      // the 2 bytes left and the loop stops.
      uint8_t len = r.payload[at];
      if (len < 2 || len > r.length - at) break;
      packed.insert(packed.end(), r.payload + at, r.payload + at + len);
      at += len;
    }
    packed.push_back(0);
    return ext_edit_replace_type(&last_->ext, static_cast<int>(r.word), packed.data()) ? -1 : 0;
  }
};

// ---- records from and to bytes --------------------------------------------

int read_next(rw_record_source *self, rw_component_record *out) {
  // Once a source has failed it goes on answering -1.
  auto *s = static_cast<fw::report::stream_reader *>(self);
  if (s->failed) return -1;
  // The end is clean only on a record boundary; one to nine bytes left over are a failure.
  if (s->remaining() == 0) return 0;
  if (s->remaining() < RW_RECORD_HEAD) {
    s->failed = true;
    return -1;
  }
  // Head layout: type at 0, value at 2, word at 4, length at 8, payload from 10.
  out->type = fw::be::get_s16(s->at);
  out->value = fw::be::get_s16(s->at + 2);
  out->word = fw::be::get_u32(s->at + 4);
  out->length = fw::be::get_u16(s->at + 8);
  // The head size was checked above, so this subtraction cannot wrap.
  if (out->length > s->remaining() - RW_RECORD_HEAD) {
    s->failed = true;
    return -1;
  }
  // Points into the caller's bytes without a copy, so they must stay in place while the record is
  // in use.
  out->payload = out->length ? s->at + RW_RECORD_HEAD : nullptr;
  s->at += RW_RECORD_HEAD + out->length;
  return 1;
}

// The size written so far is also the write position. The sink does not know how large the buffer
// is; it must hold at least what a counting pass over the same tree gives.
int write_put(rw_record_sink *self, const rw_component_record *r) {
  auto *w = static_cast<fw::report::stream_writer *>(self);
  if (w->out) {
    uint8_t *p = w->out + w->size;
    fw::be::put_u16(p, static_cast<uint16_t>(r->type));
    fw::be::put_u16(p + 2, static_cast<uint16_t>(r->value));
    fw::be::put_u32(p + 4, r->word);
    fw::be::put_u16(p + 8, r->length);
    if (r->length) std::memcpy(p + RW_RECORD_HEAD, r->payload, r->length);
  }
  w->size += RW_RECORD_HEAD + r->length;
  return 0;
}

// ---- the writer --------------------------------------------------------------

struct write_state {
  rw_record_sink *sink;
  bool failed = false;
  // Backs the payload of an edits record and is overwritten by the next one, so a sink has to use
  // or copy a payload before it returns.
  std::vector<uint8_t> scratch;
};

int put(write_state &w, int type, int value, uint32_t word, const void *payload, size_t length) {
  // The record's length has 16 bits; a longer payload fails the write instead of being cut.
  if (length > 0xFFFF) return -1;
  rw_component_record r{static_cast<int16_t>(type), static_cast<int16_t>(value), word,
                        static_cast<uint16_t>(length), static_cast<const uint8_t *>(payload)};
  return w.sink->put(w.sink, &r);
}

// The 0 byte counts: "ab" has length 3, an empty string 1 and null 0, which is how property()
// tells the last two apart.
int put_text(write_state &w, int type, int value, uint32_t word, const char *text) {
  return put(w, type, value, word, text, text ? std::strlen(text) + 1 : 0);
}

// Writes the component record first, then its properties and edits, because the builder applies
// those to the component it has just made. Children follow later, from the walk.
int write_component(write_state &w, rw_component *c) {
  static const int kRecordOf[] = {0, RWR_REPORT, RWR_FORMAT, RWR_DETAIL, RWR_GROUP, RWR_ACTION, RWR_NAME};
  if (c->kind < RWC_REPORT || c->kind > RWC_NAME) return -1;
  const char *name = c->name && *c->name ? c->name : nullptr;
  // Only an Action has its first int in the value field. A Detail is written with 0 there, and its
  // subtype arrives with the int properties.
  if (put_text(w, kRecordOf[c->kind], c->kind == RWC_ACTION ? c->ints[0] : 0, c->flags, name)) return -1;
  // Zero ints and null strings are written too: a Format being read back starts with the previous
  // Format's values, and a slot left out would keep them.
  for (int i = 0; i < c->nints; ++i)
    if (put(w, RWR_PROP, static_cast<int16_t>(c->ints[i]), rw_prop_id(i, RWV_INT, c->kind), nullptr, 0))
      return -1;
  for (int i = 0; i < c->nstrings; ++i)
    if (put_text(w, RWR_PROP, 0, rw_prop_id(i, RWV_STRING, c->kind), c->strings[i])) return -1;
  const uint8_t *list = ext_edits_of(&c->ext);
  size_t size = list ? ext_edits_size(list) : 0;
  // Each type gets a record, with an empty payload when the component has no such edit.
  for (int type : kStreamEdits) {
    const uint8_t *from = list;
    while (from && *from && from[1] != type) from += *from;
    if (!from || !*from) {
      if (put(w, RWR_EDITS, 0, static_cast<uint32_t>(type), nullptr, 0)) return -1;
      continue;
    }
    // The payload runs from the first edit of this type to the end of the list, so edits of other
    // types behind it go along. For 4 72 1 2 3 74 5 0 and type 74, n is 4 and the payload is 3 74
    // 5 0 0.
    size_t n = size - static_cast<size_t>(from - list);  // its records and the list's zero byte
    w.scratch.assign(from, from + n);
    w.scratch.push_back(0);
    if (put(w, RWR_EDITS, static_cast<int>(w.scratch.size()), static_cast<uint32_t>(type),
            w.scratch.data(), w.scratch.size()))
      return -1;
  }
  return 0;
}

int write_visitor(rw_component **link, int event, void *data) {
  auto &w = *static_cast<write_state *>(data);
  // Indexed by walk event, giving the values select() expects: Group head 2, foot 3, page header
  // 0, footer 1.
  static const int kSelect[] = {0, 0, 2, 3, 0, 1};
  switch (event) {
    case RWW_ENTER:
      if (write_component(w, *link)) w.failed = true;
      break;
    case RWW_GROUP_HEAD:
    case RWW_GROUP_FOOT:
    case RWW_PAGE_HEADER:
    case RWW_PAGE_FOOTER:
      if (put(w, RWR_SELECT, kSelect[event], 0, nullptr, 0)) w.failed = true;
      break;
  }
  return w.failed ? -1 : 0;
}

int write_tree(rw_component **link, rw_record_sink *sink) {
  // Writing updates the derived fields of the tree it is given, so the Action positions written
  // among the ints are current.
  rw_tree_link_pass(link);
  write_state w{sink, false, {}};
  rw_tree_walk(link, write_visitor, &w);
  // The state is asked rather than the walk, since it keeps any failure seen on the way.
  return w.failed ? -1 : 0;
}

// A sink that feeds a builder: copies.
struct builder_sink : rw_record_sink {
  builder *b;
};
// feed() copies what it keeps from the payload, so the writer may reuse its scratch buffer
// afterwards.
int builder_put(rw_record_sink *self, const rw_component_record *r) {
  return static_cast<builder_sink *>(self)->b->feed(*r);
}

}  // namespace

namespace fw::report {

stream_reader::stream_reader(const uint8_t *bytes, size_t size)
    : rw_record_source{read_next}, at(bytes), end(bytes + size) {}

stream_writer::stream_writer(uint8_t *buffer) : rw_record_sink{write_put}, out(buffer) {}

// Walks the tree twice, first to count and then to fill. The caller owns the buffer, which comes
// from sm_fmalloc.
int tree_to_bytes(rw_component **link, uint8_t **bytes, size_t *size) {
  *bytes = nullptr;
  *size = 0;
  stream_writer count(nullptr);
  if (write_tree(link, &count)) return -1;
  if (!count.size) return 0;
  auto *buf = static_cast<uint8_t *>(sm_fmalloc(count.size));
  if (!buf) return -1;
  stream_writer fill(buf);
  // Both passes must agree on the size, or the bytes are discarded.
  if (write_tree(link, &fill) || fill.size != count.size) {
    sm_ffree(buf);
    return -1;
  }
  *bytes = buf;
  *size = fill.size;
  return 0;
}

}  // namespace fw::report

extern "C" {

// Direction 0 reads a tree from a source, 1 writes one to a sink. A failed read leaves *link as it
// was; a successful one overwrites it without releasing what it held. The pointer must be to the
// rw_record_source or rw_record_sink itself, because it comes back from void.
int rw_tree_stream(int direction, rw_component **link, void *source_or_sink) {
  if (!link || !source_or_sink) return -1;
  try {
    if (direction == 1) return write_tree(link, static_cast<rw_record_sink *>(source_or_sink));
    if (direction != 0) return -1;
    auto *source = static_cast<rw_record_source *>(source_or_sink);
    builder b;
    rw_component_record r{};
    int got;
    while ((got = source->next(source, &r)) > 0)
      if (b.feed(r)) return -1;
    if (got < 0) return -1;
    return b.finish(link);
  } catch (const std::bad_alloc &) {
    // Strings and vectors in the builder can throw, and the exception must not reach callers of a
    // C function.
    return -1;
  }
}

// The array must end with an RWR_END record, as no count is passed. *link is set only once the
// whole tree is built.
int rw_tree_build(scr_record *owner, rw_component **link, const rw_component_record *records) {
  if (!link || !records) return -1;
  try {
    builder b;
    for (const rw_component_record *r = records; r->type != RWR_END; ++r)
      if (b.feed(*r)) return -1;
    if (b.finish(link)) return -1;
    rw_tree_set_owner(*link, owner);
    return 0;
  } catch (const std::bad_alloc &) {
    return -1;
  }
}

// Copies the component with its children and its following siblings, so cut the chain first to
// copy less. Owner and break state are not in the records and stay empty in the copy. The writer
// emits neither shared Groups nor Formats of value 3, so the inner builder does not call back into
// this function.
rw_component *rw_tree_copy(rw_component *component) {
  if (!component) return nullptr;
  try {
    builder b;
    builder_sink sink{{builder_put}, &b};
    rw_component *from = component;
    if (write_tree(&from, &sink)) return nullptr;
    rw_component *copy = nullptr;
    if (b.finish(&copy)) return nullptr;
    return copy;
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

rw_record_source *rw_tree_read_stream(const uint8_t *bytes, size_t size) {
  return new (std::nothrow) fw::report::stream_reader(bytes, size);
}

rw_record_sink *rw_tree_write_stream(uint8_t *buffer) {
  return new (std::nothrow) fw::report::stream_writer(buffer);
}

// The sink must be one from rw_tree_write_stream, since it is cast to that type.
size_t rw_tree_stream_size(rw_record_sink *sink) {
  return sink ? static_cast<fw::report::stream_writer *>(sink)->size : 0;
}

// For pointers from the two functions above; the nothrow delete matches their nothrow new.
void rw_tree_stream_release(void *source_or_sink) {
  // Both kinds are plain records without resources of their own.
  ::operator delete(source_or_sink, std::nothrow);
}

}  // extern "C"
