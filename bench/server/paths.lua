-- wrk script: sends the request targets listed in a file (one a line), in turn.
-- Usage: wrk ... -s paths.lua URL -- FILE
local paths = {}
local i = 0

function init(args)
  for line in io.lines(args[1]) do paths[#paths + 1] = line end
  i = math.random(#paths)
end

function request()
  i = i % #paths + 1
  return wrk.format("GET", paths[i])
end
