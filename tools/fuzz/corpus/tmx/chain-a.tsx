<?xml version="1.0" encoding="UTF-8"?>
<tileset name="chain-a" tilewidth="16" tileheight="16">
 <image source="colors.png"/>
</tileset>
