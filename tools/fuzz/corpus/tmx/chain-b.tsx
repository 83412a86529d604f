<?xml version="1.0" encoding="UTF-8"?>
<tileset name="chain-b" tilewidth="16" tileheight="16" spacing="1" margin="2">
 <image source="spaced.png"/>
</tileset>
