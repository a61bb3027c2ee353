-- A stand-in DCS for the export's tests: defines the Lo* functions from a
-- scripted flight, runs Export.lua the way DCS does (after another tool's
-- export that was there first) and calls the export callbacks once per
-- frame, 100 frames per second of model time, paced in real time.
--
--   lua5.1 dcs_standin.lua SCENARIO SAVED_GAMES_DIR STOP_FILE
--
-- SAVED_GAMES_DIR holds Scripts/Export.lua and Scripts/VellorapidExport.lua.
-- Runs until STOP_FILE exists (or 60 s), then stops the mission. Exit
-- status 0 when the other tool's callbacks were called exactly once per
-- frame throughout, 3 when not, 4 when a comma locale was asked for but
-- could not be set.
local socket = require("socket")

local scenario, savedGames, stopFile = arg[1], arg[2], arg[3]
local g = 9.80665
local rad = math.pi / 180

-- The flights, as the aircraft's own state: heading psi0 at t0 turning at
-- omega (rad/s about the vertical), pitch theta, bank phi, flight-path
-- speed V, sideslip beta (nose right of the path +), angle of attack
-- alpha, kinematic side acceleration aRight. The C++ test holds the same
-- numbers and its own expectations.
local t0 = 10
local flights = {
  -- Coordinated level turn to the right, bank 30 degrees.
  turn = {psi0 = 40 * rad, theta = 0, phi = 30 * rad, V = 150, beta = 0, alpha = 0,
          omega = g * math.tan(30 * rad) / 150},
  -- Straight climb on heading 250, pitch 10 degrees, angle of attack 4.
  climb = {psi0 = 250 * rad, theta = 10 * rad, phi = 0, V = 120, beta = 0, alpha = 4 * rad,
           omega = 0},
  -- Flat skid to the right on rudder alone: wings level, nose 5 degrees
  -- right of the path, side force pushing the aircraft right at 2 m/s^2.
  skid = {psi0 = 90 * rad, theta = 0, phi = 0, V = 60, beta = 5 * rad, alpha = 0,
          aRight = 2.0, omega = 2.0 / 60},
}
flights.hostile = flights.turn
flights.forbidden = flights.turn

local f = flights[scenario]
if not f then
  io.stderr:write("dcs_standin: unknown scenario " .. tostring(scenario) .. "\n")
  os.exit(2)
end

if scenario == "hostile" then
  -- German numbers: "%.1f" of 0.5 is "0,5" from here on.
  os.setlocale("de_DE.UTF-8", "numeric")
  if string.format("%.1f", 0.5) ~= "0,5" then os.exit(4) end
end

local now = t0
local frame = 0

local function heading(t)
  local h = (f.psi0 + f.omega * (t - t0)) % (2 * math.pi)
  return h
end

-- The ways a game or a broken module can hand over a number that is no
-- motion, on every odd frame of the hostile flight.
local function hostile() return scenario == "hostile" and frame % 2 == 1 end
local nan, inf = 0 / 0, 1 / 0

function LoGetModelTime() return now end

function LoIsOwnshipExportAllowed() return scenario ~= "forbidden" end

function LoGetSelfData()
  if scenario == "forbidden" then return nil end
  -- Before an aircraft is chosen there is none.
  if scenario == "hostile" and frame < 30 then return nil end
  local s = {Name = "F-16C_50", Heading = heading(now), Pitch = f.theta, Bank = f.phi,
             LatLongAlt = {Lat = 42, Long = 41, Alt = 1000}}
  if hostile() then s.Heading, s.Bank = nan, 1e300 end
  return s
end

-- World velocity: x north, y up, z east; the path is beta left of the nose
-- and alpha below it.
function LoGetVectorVelocity()
  if scenario == "forbidden" then return nil end
  local chi = heading(now) - f.beta
  local gamma = f.theta - f.alpha
  local v = {x = f.V * math.cos(gamma) * math.cos(chi), y = f.V * math.sin(gamma),
             z = f.V * math.cos(gamma) * math.sin(chi)}
  if hostile() then v.x = 1e300 end
  return v
end

-- Body rates: x roll (right wing down +), y about the up axis (nose left
-- +), z pitch (nose up +).
function LoGetAngularVelocity()
  if scenario == "forbidden" then return nil end
  local w = {x = 0, y = -f.omega * math.cos(f.phi) * math.cos(f.theta),
             z = f.omega * math.sin(f.phi) * math.cos(f.theta)}
  if hostile() then w.x = inf end
  return w
end

-- The accelerometer, in g: x forward, y up, z right. Steady flight: the
-- kinematic acceleration (the turn's, the skid's) minus gravity.
function LoGetAccelerationUnits()
  if scenario == "forbidden" then return nil end
  local a = {}
  if f.aRight then
    a = {x = 0, y = 1, z = f.aRight / g}
  elseif f.omega ~= 0 then
    a = {x = 0, y = 1 / math.cos(f.phi), z = 0}
  else
    a = {x = math.sin(f.theta), y = math.cos(f.theta) * math.cos(f.phi), z = 0}
  end
  if hostile() then a.z, a.y = nan, -1e300 end
  return a
end

function LoGetAircraftDrawArgumentValue(n)
  if hostile() then return "stuck" end
  return 0
end

-- Another tool's export that was in Export.lua first.
local other = {start = 0, before = 0, after = 0, stop = 0}
function LuaExportStart() other.start = other.start + 1 end
function LuaExportBeforeNextFrame() other.before = other.before + 1 end
function LuaExportAfterNextFrame() other.after = other.after + 1 end
function LuaExportStop() other.stop = other.stop + 1 end
local otherBefore = LuaExportBeforeNextFrame

-- DCS's file functions: the Saved Games folder, and Windows paths.
lfs = {writedir = function() return savedGames .. "/" end}
local realDofile = dofile
dofile = function(path) return realDofile((path:gsub("\\", "/"))) end

-- Export.lua runs at mission start; a user who pasted the line twice
-- must not get two senders.
realDofile(savedGames .. "/Scripts/Export.lua")
realDofile(savedGames .. "/Scripts/Export.lua")

local function exists(p)
  local h = io.open(p, "r")
  if h then h:close() end
  return h ~= nil
end

LuaExportStart()
local wallStart = socket.gettime()
while not exists(stopFile) and socket.gettime() - wallStart < 60 do
  frame = frame + 1
  now = t0 + frame * 0.01
  LuaExportBeforeNextFrame()
  LuaExportAfterNextFrame()
  socket.sleep(0.01)
end
LuaExportStop()

local ok = other.start == 1 and other.stop == 1 and other.after == frame and
           other.before == frame and LuaExportBeforeNextFrame == otherBefore
io.stdout:write(string.format("frames %d sent %d other %d/%d/%d/%d\n", frame,
                VellorapidExport.sent, other.start, other.before, other.after, other.stop))
if not ok then os.exit(3) end
if scenario == "forbidden" and VellorapidExport.sent ~= 0 then os.exit(3) end
os.exit(0)
