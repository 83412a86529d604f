-- Installed by the demo's patch 1.0.2.
return "1.0.2"
