/*
 * Turns deal events into JSON lines for a stream and passes the same events on to a listener.
 * record() is the way in: it moves the deal count on at a Deal event, has json() build the line
 * under that number, writes it if a stream is set, then calls the listener. json() chooses the
 * members by the event's kind, so values a kind does not use are left out of its line.
 */
#include "table/DealRecord.h"

#include <cerrno>
#include <cstring>

namespace tz {

namespace {

const char* kind_name(DealEvent::Kind k) {
  switch (k) {
    case DealEvent::Deal:
      return "deal";
    case DealEvent::Play:
      return "play";
    case DealEvent::Waste:
      return "waste";
    case DealEvent::Pickup:
      return "pickup";
    case DealEvent::Draw:
      return "draw";
    case DealEvent::Away:
      return "away";
    case DealEvent::Take:
      return "take";
    case DealEvent::End:
      return "end";
  }
  return "?";
}

void quoted(std::string& out, const std::string& s) {
  out += '"';
  for (char ch : s) {
    unsigned char u = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (u < 0x20) {
      static const char* hex = "0123456789abcdef";
      out += "\\u00";
      out += hex[u >> 4];
      out += hex[u & 15];
    } else {
      out += ch;
    }
  }
  out += '"';
}

void card_list(std::string& out, const std::vector<CardId>& cards) {
  out += '[';
  for (size_t i = 0; i < cards.size(); ++i) {
    if (i) out += ',';
    out += '"';
    out += card_name(cards[i]);
    out += '"';
  }
  out += ']';
}

// Starts with a comma, so a member must already stand before it in the object.
void field(std::string& out, const char* name, int v) {
  out += ",\"";
  out += name;
  out += "\":";
  out += std::to_string(v);
}

}  // namespace

// Append mode keeps the deals already in the file. On failure out_ stays as it was, so an earlier
// stream goes on being used.
bool DealRecorder::openFile(const std::string& path, std::string& err) {
  file_.open(path, std::ios::app);
  if (!file_) {
    err = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  out_ = &file_;
  return true;
}

std::string DealRecorder::json(const DealEvent& e, int deal) {
  std::string s = "{\"deal\":" + std::to_string(deal) + ",\"ev\":\"" + kind_name(e.kind) + "\"";
  field(s, "f", e.frame);
  switch (e.kind) {
    case DealEvent::Deal:
      s += ",\"how\":";
      quoted(s, e.how);
      s += ",\"hands\":[";
      for (size_t i = 0; i < e.hands.size(); ++i) {
        if (i) s += ',';
        card_list(s, e.hands[i]);
      }
      s += ']';
      break;
    case DealEvent::Play:
      field(s, "seat", e.seat);
      s += ",\"card\":\"";
      // at() throws on an empty list, so a play must carry its card, as must a draw below.
      s += card_name(e.cards.at(0));
      s += '"';
      field(s, "round", e.round);
      field(s, "place", e.place);
      s += ",\"how\":";
      quoted(s, e.how);
      break;
    case DealEvent::Waste:
      field(s, "round", e.round);
      s += ",\"cards\":";
      card_list(s, e.cards);
      break;
    case DealEvent::Pickup:
      field(s, "round", e.round);
      field(s, "seat", e.seat);
      s += ",\"cards\":";
      card_list(s, e.cards);
      break;
    case DealEvent::Draw:
      field(s, "seat", e.seat);
      s += ",\"card\":\"";
      s += card_name(e.cards.at(0));
      s += '"';
      break;
    case DealEvent::Away:
      field(s, "round", e.round);
      field(s, "seat", e.seat);
      break;
    case DealEvent::Take:
      field(s, "seat", e.seat);
      field(s, "from", e.from);
      s += ",\"cards\":";
      card_list(s, e.cards);
      break;
    case DealEvent::End:
      field(s, "loser", e.seat);
      s += ",\"tamzel\":";
      quoted(s, e.tamzel);
      break;
  }
  s += '}';
  return s;
}

void DealRecorder::record(const DealEvent& e) {
  // Counted before the line is built: the first Deal line and the events after it all carry 1.
  if (e.kind == DealEvent::Deal) ++deals_;
  if (out_) {
    *out_ << json(e, deals_) << '\n';
    // Every line at once: a deal watched from outside, or cut short, is on disk as far as it went.
    out_->flush();
  }
  if (listener) listener(e);
}

}  // namespace tz
