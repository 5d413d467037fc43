-- callsign-arp.lua: a Wireshark postdissector that names the radio stations behind the
-- hardware addresses of a frame, as callsign-arp-lookup names them: the Ethernet source and
-- destination, and an ARP packet's sender and target. An address is six bytes packed from a
-- station's callsign, SSID and radio port; the broadcast callsign QST is all ones.
--
-- Fields: callsign_arp.src, .dst, .arp_src, .arp_dst (the text the lookup writes,
-- "N0CALL-7 port 2", "QST (broadcast)") and callsign_arp.station for each (the callsign and
-- SSID alone, "N0CALL-7", so that a filter finds a station whatever its port).
-- Preference callsign_arp.all: name every address the encoding can make, not only those of
-- an amateur callsign's shape (as callsign-arp-lookup --all). Preference callsign_arp.list: a
-- net's list (CALLSIGN[-SSID] PORT IP-ADDRESS a line, as callsign-arp-batch reads it); then
-- its stations are named, tactical names too, and no other address (as --list). A wrong line
-- is passed over with a message in Wireshark's log. With a list, a station that disagrees
-- with it is told: a frame whose IPv4 source, or an ARP packet whose sender IP, the list gives
-- to another station than the frame's hardware source, or an ARP packet of a listed station
-- from an address the list does not give it, gets the field callsign_arp.listed (the list's
-- station for that address, "none" where it has none) and an expert note, a warning.
--
-- Installed for every user in Wireshark's global Lua plugin folder; from a source tree, copy it
-- to ~/.local/lib/wireshark/plugins/.

local proto = Proto("callsign_arp", "Callsign ARP stations")

local field_src = ProtoField.string("callsign_arp.src", "Source station")
local field_dst = ProtoField.string("callsign_arp.dst", "Destination station")
local field_arp_src = ProtoField.string("callsign_arp.arp_src", "ARP sender station")
local field_arp_dst = ProtoField.string("callsign_arp.arp_dst", "ARP target station")
local field_station = ProtoField.string("callsign_arp.station", "Station")
local field_listed = ProtoField.string("callsign_arp.listed", "The list's station for the address")
proto.fields = { field_src, field_dst, field_arp_src, field_arp_dst, field_station, field_listed }
local disagrees = ProtoExpert.new("callsign_arp.disagrees", "The station disagrees with the list",
  expert.group.PROTOCOL, expert.severity.WARN)
proto.experts = { disagrees }

proto.prefs.all = Pref.bool("Name every address the encoding can make", false,
  "Also name addresses that are no amateur callsign's shape (tactical names such as BBS); "
  .. "most ordinary Ethernet addresses then decode as some station too")
proto.prefs.list = Pref.string("The net's list", "",
  "A station list (CALLSIGN[-SSID] PORT IP-ADDRESS a line): its stations alone are named")

-- Space, 0-9 and A-Z: a character's position here is its 6-bit code.
local alphabet = " 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"

-- The character a byte of the address stands for, or nil: bytes 0-1 hold a character's
-- ASCII code shifted left by one, bytes 2-5 its 6-bit code in bits 7-2.
local shifted_character = {}
local code_character = {}
for code = 0, #alphabet - 1 do
  local c = alphabet:sub(code + 1, code + 1)
  shifted_character[c:byte() * 2] = c
  for low = 0, 3 do
    code_character[code * 4 + low] = c
  end
end

-- The station of an address: its text and its callsign with SSID, or nil for one that is no
-- station's (or not named unless every address is).
local function decode(bytes, every_decodable)
  if bytes == "\255\255\255\255\255\255" then
    return "QST (broadcast)", "QST"
  end
  local characters = {}
  for i = 1, 6 do
    local c
    if i <= 2 then
      c = shifted_character[bytes:byte(i)]
    else
      c = code_character[bytes:byte(i)]
    end
    if c == nil then
      return nil
    end
    characters[i] = c
  end
  local length = 0
  for i = 1, 6 do
    if characters[i] ~= " " then
      length = i
    end
  end
  if length == 0 then
    return nil
  end
  local callsign = table.concat(characters, "", 1, length)
  if not every_decodable then
    -- An amateur callsign's shape: 3 to 6 letters and digits, no space, a digit, a letter last.
    if length < 3 or callsign:find(" ", 1, true) or not callsign:find("%d")
      or not callsign:sub(-1):find("%u") then
      return nil
    end
  end
  -- Byte 2+k carries SSID bit k in its bit 1 and port bit k in its bit 0.
  local ssid, port = 0, 0
  for k = 0, 3 do
    local byte = bytes:byte(3 + k)
    ssid = ssid + (math.floor(byte / 2) % 2) * 2 ^ k
    port = port + (byte % 2) * 2 ^ k
  end
  local station = callsign
  if ssid ~= 0 then
    station = string.format("%s-%d", callsign, ssid)
  end
  return string.format("%s port %d", station, port + 1), station
end

-- A line of Wireshark's log, which goes to standard error (this Lua has no call of its own for
-- it, and print would write into tshark's output).
local function log(text)
  io.stderr:write("callsign-arp: ", text, "\n")
end

-- The address a list line's station has: a callsign of 1 to 6 letters and digits, padded
-- with spaces; QST is all ones.
local function encode(callsign, ssid, port_index)
  if callsign == "QST" then
    return "\255\255\255\255\255\255"
  end
  callsign = callsign .. string.rep(" ", 6 - #callsign)
  local bytes = {}
  for i = 1, 6 do
    local c = callsign:sub(i, i)
    if i <= 2 then
      bytes[i] = string.char(c:byte() * 2)
    else
      local code = alphabet:find(c, 1, true) - 1
      local ssid_bit = math.floor(ssid / 2 ^ (i - 3)) % 2
      local port_bit = math.floor(port_index / 2 ^ (i - 3)) % 2
      bytes[i] = string.char(code * 4 + ssid_bit * 2 + port_bit)
    end
  end
  return table.concat(bytes)
end

-- A list line's station: its address, or nil and what is wrong.
local function read_line(line)
  local call, port, ip, rest = line:match("^(%S+)%s+(%S+)%s+(%S+)%s*(.-)%s*$")
  if call == nil or rest ~= "" then
    return nil, "not CALLSIGN[-SSID] PORT IP-ADDRESS"
  end
  local callsign, ssid_text = call:upper():match("^(%w+)%-(%d%d?)$")
  if callsign == nil then
    callsign, ssid_text = call:upper(), "0"
  end
  if #callsign > 6 or not callsign:find("^[0-9A-Z]+$") then
    return nil, "callsign is not 1 to 6 letters and digits"
  end
  local ssid = tonumber(ssid_text)
  if ssid > 15 then
    return nil, "SSID is not a number from 0 to 15"
  end
  port = port:find("^%d%d?$") and tonumber(port)
  if not port or port < 1 or port > 16 then
    return nil, "port is not a number from 1 to 16"
  end
  local parts = { ip:match("^(%d+)%.(%d+)%.(%d+)%.(%d+)$") }
  if #parts ~= 4 then
    return nil, "IP address is not an IPv4 address in dotted decimal"
  end
  for _, part in ipairs(parts) do
    if tonumber(part) > 255 or (#part > 1 and part:sub(1, 1) == "0") then
      return nil, "IP address is not an IPv4 address in dotted decimal"
    end
  end
  return encode(callsign, ssid, port - 1), string.char(tonumber(parts[1]), tonumber(parts[2]),
    tonumber(parts[3]), tonumber(parts[4]))
end

-- The addresses of the list the preference names, as a set, and the address the list gives
-- each IP address (four bytes); nil where there is no list.
local function read_list(path)
  if path == "" then
    return nil, nil
  end
  local file, reason = io.open(path, "rb")
  local listed, given = {}, {}
  if file == nil then
    log(tostring(reason) .. ": no station is named")
    return listed, given
  end
  local number = 0
  for line in file:lines() do
    number = number + 1
    if number == 1 then
      line = line:gsub("^\239\187\191", "") -- a UTF-8 byte order mark
    end
    line = line:gsub("\r+$", ""):gsub("#.*", "")
    if line:find("%S") then
      local address, ip = read_line(line)
      if address then
        listed[address] = true
        given[ip] = address
      else
        local fault = ip
        log(string.format("%s:%d: %s; the line is passed over", path, number, fault))
      end
    end
  end
  file:close()
  return listed, given
end

-- Each address is decoded once, by its six bytes: its text and station (none where it is not
-- named), and the address as Wireshark holds it, to tell a frame's own link-layer address.
local known = {}
local listed, given = nil, nil

function proto.prefs_changed()
  known = {}
  listed, given = read_list(proto.prefs.list)
end

local hex_pairs = "%02x:%02x:%02x:%02x:%02x:%02x"

local function entry_of(bytes)
  local entry = known[bytes]
  if entry == nil then
    local text, station
    if listed == nil or listed[bytes] then
      text, station = decode(bytes, proto.prefs.all or listed ~= nil)
    end
    entry = { text = text, station = station, address = Address.ether(hex_pairs:format(bytes:byte(1, 6))) }
    known[bytes] = entry
  end
  return entry
end

-- Adds the station of the six bytes at `offset` to the frame's subtree (made with the first;
-- none where Wireshark builds no tree), and returns the subtree and the Info note so far.
-- Called a few times a frame, so it makes no closure and no table.
local function add(tvb, tree, subtree, note, field, offset, entry)
  if entry.text == nil then
    return subtree, note
  end
  if subtree == nil and tree.text ~= nil then -- a tree is built: a filter or a field wants it
    subtree = tree:add(proto)
  end
  if subtree ~= nil then
    local range = tvb(offset, 6)
    subtree:add(field, range, entry.text)
    subtree:add(field_station, range, entry.station)
  end
  return subtree, note and note .. ", " .. entry.text or entry.text
end

-- The list's word on a frame whose hardware source is `source` and whose IPv4 source (or ARP
-- sender) is the four bytes `ip`: nil where they agree, else the list's station for the
-- address ("none") and the note. An IPv4 frame may be routed from another's address: only
-- an ARP sender, which is always the sender's own, is held to the addresses the list gives it.
local function disagreement(source_bytes, source, ip, arp)
  local owner = given[ip]
  if owner == source_bytes or (owner == nil and not (arp and listed[source_bytes])) then
    return nil
  end
  local address = string.format("%d.%d.%d.%d", ip:byte(1, 4))
  if owner == nil then
    return "none", string.format("%s sends from %s, which the list gives no station",
      source.text, address)
  end
  local owner_text = entry_of(owner).text or "?"
  return owner_text, string.format("%s: the list gives %s to %s",
    source.text or "an address of no listed station", address, owner_text)
end

-- Tells a disagreement in the frame's subtree. Where Wireshark builds no tree the items are
-- none, but the expert note still reaches its tap (tshark -z expert).
local function tell(tvb, tree, subtree, offset, listed_text, note)
  subtree = subtree or tree:add(proto)
  local item = subtree:add(field_listed, tvb(offset, 4), listed_text)
  item:add_proto_expert_info(disagrees, note)
  return subtree
end

-- The hardware types whose ARP addresses are Ethernet's: Ethernet and IEEE 802.
local ethernet_hardware = { ["\0\1"] = true, ["\0\6"] = true }
local vlan_tags = { ["\129\0"] = true, ["\136\168"] = true } -- 0x8100, 0x88A8

-- The addresses are read from the frame's bytes, with no field asked for: asking for one makes
-- Wireshark build it in every frame. A frame's first 14 bytes are its Ethernet header where
-- its link layer's destination is the one there: no other link layer puts its destination
-- first (Linux's cooked captures put their source at bytes 6-11, and have no destination).
function proto.dissector(tvb, pinfo, tree)
  local length = tvb:len()
  if length < 14 then
    return
  end
  local header = tvb:raw(0, 14)
  local destination = entry_of(header:sub(1, 6))
  local source = entry_of(header:sub(7, 12))
  if pinfo.dl_dst ~= destination.address then
    return -- not an Ethernet frame
  end
  local subtree, note = add(tvb, tree, nil, nil, field_src, 6, source)
  subtree, note = add(tvb, tree, subtree, note, field_dst, 0, destination)
  -- An ARP packet with Ethernet addresses, right after the header or VLAN tags.
  local kind, at = header:sub(13, 14), 14
  while vlan_tags[kind] and length >= at + 4 do
    kind, at = tvb:raw(at + 2, 2), at + 4
  end
  local sender_ip_at, from_arp
  if kind == "\8\6" and length >= at + 8 and ethernet_hardware[tvb:raw(at, 2)]
    and tvb:raw(at + 4, 1) == "\6" then
    local target_at = at + 14 + tvb(at + 5, 1):uint()
    if length >= target_at + 6 then
      subtree, note = add(tvb, tree, subtree, note, field_arp_src, at + 8, entry_of(tvb:raw(at + 8, 6)))
      subtree, note = add(tvb, tree, subtree, note, field_arp_dst, target_at,
        entry_of(tvb:raw(target_at, 6)))
      if given ~= nil and tvb:raw(at + 2, 2) == "\8\0" and tvb:raw(at + 5, 1) == "\4" then
        sender_ip_at, from_arp = at + 14, true
      end
    end
  elseif given ~= nil and kind == "\8\0" and length >= at + 20 then
    sender_ip_at, from_arp = at + 12, false -- a list's stations alone are held to it
  end
  if sender_ip_at ~= nil then
    local listed_text, said = disagreement(header:sub(7, 12), source, tvb:raw(sender_ip_at, 4),
      from_arp)
    if listed_text ~= nil then
      subtree = tell(tvb, tree, subtree, sender_ip_at, listed_text, said)
    end
  end
  if note ~= nil then
    pinfo.cols.info:append(" [" .. note .. "]")
  end
end

register_postdissector(proto)
