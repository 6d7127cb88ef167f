/* [version: 3.7.1] */
/* [comment:numbered later, older branch] */
/* [strategy: Pessimistic ] */
SET TERM ^ ;
create procedure P_UP_201 returns (R integer) as begin R = 201; suspend; end^
SET TERM ; ^
