-- Vellorapid's DCS World export: once per simulation frame, one text line
-- with the player aircraft's motion to the engine on UDP 127.0.0.1:4124.
--
-- Loaded by the one line of Export.lua beside it; DCS runs Export.lua (Lua
-- 5.1) at every mission start. Other tools' exports in the same Export.lua
-- keep working: the callbacks that were defined before this file ran are
-- called after ours, and a failure of ours is caught and never reaches
-- them.
--
-- The line is 25 numbers, each written "%.6f" and followed by one space
-- (the last by a line feed):
--    1- 3  felt acceleration in g, with gravity: longitudinal (forward +),
--          lateral (right +), vertical (up +, about 1 in level flight)
--    4- 6  speed in the aircraft's axes, m/s: right, forward, up
--    7- 9  yaw rate (nose right +), roll rate (right wing down +), pitch
--          rate (nose up +), rad/s
--   10-12  heading (true, clockwise from north), bank (right wing down +),
--          pitch (nose up +), rad
--   13-16  strut compression 0..1: nose, nose, right main, left main
--   17-24  0
--   25     model time, s
--
-- The lateral value is the side force a pilot feels, as the aircraft's
-- accelerometer gives it: about 0 in a coordinated turn, however steep,
-- and to the right when the aircraft is pushed to the right (a flat skid
-- into a right turn), the same sign a car gives in a right-hand corner.

if VellorapidExport then
  -- Loaded twice (two copies of the line): one sender is enough, and
  -- chaining again would call our own callbacks twice per frame.
  return
end

local M = {
  host = "127.0.0.1",
  port = 4124,
  sent = 0,
}
VellorapidExport = M

-- DCS ships LuaSocket in its own folder; outside DCS the system's is found.
package.path = package.path .. ";.\\LuaSocket\\?.lua"
package.cpath = package.cpath .. ";.\\LuaSocket\\?.dll"

local socketOk, socket = pcall(require, "socket")
local udp = nil

local huge = math.huge
local format = string.format

-- Bounds a value may have and still be real motion: anything beyond (or
-- not a number, or NaN, or an infinity) keeps the field's last good value.
-- They also keep the line inside the reader's 367 characters: 25 fields
-- of at most "-99999.999999 " are 350.
local kAccelG = 100          -- g
local kSpeed = 5000          -- m/s
local kRate = 60             -- rad/s
local kAngle = 7             -- rad, a little over a full turn
local kStrut = 10
local kTime = 99999          -- s of model time (27 h)

local bounds = {
  kAccelG, kAccelG, kAccelG,
  kSpeed, kSpeed, kSpeed,
  kRate, kRate, kRate,
  kAngle, kAngle, kAngle,
  kStrut, kStrut, kStrut, kStrut,
  1, 1, 1, 1, 1, 1, 1, 1,
  kTime,
}
local lastGood = {}
for i = 1, 25 do lastGood[i] = 0 end

local function isNumber(x)
  -- NaN is the one value not equal to itself.
  return type(x) == "number" and x == x and x ~= huge and x ~= -huge
end

local function num(x)
  if isNumber(x) then return x end
  return nil
end

-- A table's field as a number, or nil.
local function field(t, k)
  if type(t) ~= "table" then return nil end
  return num(t[k])
end

-- Calls a Lo* function if this DCS has it; its first result, or nil.
local function call(name, ...)
  local f = _G[name]
  if type(f) ~= "function" then return nil end
  local ok, r = pcall(f, ...)
  if ok then return r end
  return nil
end

-- One field of the line: the value if it is good, else the last good one.
local function put(out, i, x)
  if isNumber(x) and x <= bounds[i] and x >= -bounds[i] then
    lastGood[i] = x
  end
  -- "%.6f" follows the C locale's decimal separator: a comma under a
  -- German or French numeric locale, which the reader would stop at.
  out[i] = (format("%.6f", lastGood[i]):gsub(",", "."))
end

-- World velocity (DCS: x north, y up, z east) into the aircraft's axes
-- (right, forward, up) by heading psi, pitch theta and bank phi.
local function bodyVelocity(v, psi, theta, phi)
  local n, e, d = v.x, v.z, -v.y
  local cps, sps = math.cos(psi), math.sin(psi)
  local cth, sth = math.cos(theta), math.sin(theta)
  local cph, sph = math.cos(phi), math.sin(phi)
  local fwd = cth * cps * n + cth * sps * e - sth * d
  local right = (sph * sth * cps - cph * sps) * n + (sph * sth * sps + cph * cps) * e + sph * cth * d
  local down = (cph * sth * cps + sph * sps) * n + (cph * sth * sps - sph * cps) * e + cph * cth * d
  return right, fwd, -down
end

-- The line for this frame, or nil when there is nothing to send: no
-- aircraft yet (the mission may start before one is chosen), or a server
-- that forbids exporting the player's own aircraft (its data is nil then;
-- sending zeros would make the engine find a DCS that shows no motion).
function M.line()
  if type(LoIsOwnshipExportAllowed) == "function" then
    local ok, allowed = pcall(LoIsOwnshipExportAllowed)
    if not ok or not allowed then return nil end
  end
  local self = call("LoGetSelfData")
  if type(self) ~= "table" then return nil end
  local acc = call("LoGetAccelerationUnits")
  local rate = call("LoGetAngularVelocity")
  local vel = call("LoGetVectorVelocity")
  local t = num(call("LoGetModelTime"))
  if type(acc) ~= "table" or type(rate) ~= "table" or type(vel) ~= "table" or not t then
    return nil
  end

  local psi, theta, phi = field(self, "Heading"), field(self, "Pitch"), field(self, "Bank")
  local right, fwd, up
  local vx, vy, vz = field(vel, "x"), field(vel, "y"), field(vel, "z")
  if psi and theta and phi and vx and vy and vz then
    right, fwd, up = bodyVelocity({x = vx, y = vy, z = vz}, psi, theta, phi)
  end
  local yawRate = field(rate, "y")
  if yawRate then yawRate = -yawRate end  -- DCS: about the up axis, nose left +

  local out = {}
  put(out, 1, field(acc, "x"))
  put(out, 2, field(acc, "z"))
  put(out, 3, field(acc, "y"))
  put(out, 4, right)
  put(out, 5, fwd)
  put(out, 6, up)
  put(out, 7, yawRate)
  put(out, 8, field(rate, "x"))
  put(out, 9, field(rate, "z"))
  put(out, 10, psi)
  put(out, 11, phi)
  put(out, 12, theta)
  local nose = num(call("LoGetAircraftDrawArgumentValue", 1))
  put(out, 13, nose)
  put(out, 14, nose)
  put(out, 15, num(call("LoGetAircraftDrawArgumentValue", 4)))
  put(out, 16, num(call("LoGetAircraftDrawArgumentValue", 6)))
  for i = 17, 24 do put(out, i, 0) end
  put(out, 25, t)
  return table.concat(out, " ") .. "\n"
end

local function open()
  if udp or not socketOk then return end
  local s = socket.udp()
  if not s then return end
  s:settimeout(0)
  if s:setpeername(M.host, M.port) then udp = s else s:close() end
end

local function close()
  if udp then udp:close() end
  udp = nil
end

local function frame()
  open()
  if not udp then return end
  local line = M.line()
  if line and udp:send(line) then M.sent = M.sent + 1 end
end

-- Our work never breaks the chain: errors are caught, then the callback
-- that was there before us runs.
local function chain(previous, ours)
  return function(...)
    pcall(ours)
    if previous then return previous(...) end
  end
end

LuaExportStart = chain(LuaExportStart, open)
LuaExportAfterNextFrame = chain(LuaExportAfterNextFrame, frame)
LuaExportStop = chain(LuaExportStop, close)
