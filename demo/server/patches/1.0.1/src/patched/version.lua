-- Installed by the demo's patch 1.0.1.
return "1.0.1"
