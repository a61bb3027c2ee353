-- Saved Games\DCS\Scripts\Export.lua: with no Export.lua there yet, copy
-- this file there; otherwise add its last line at the end of yours.
pcall(function() dofile(lfs.writedir() .. [[Scripts\VellorapidExport.lua]]) end)
